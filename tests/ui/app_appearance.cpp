// View → Appearance: the light and the dark palette read well (every text colour the widgets use at
// 4.5:1 or better), the window really changes (and no toolbar icon vanishes), the choice applies at
// once and is kept across a restart.

#include "ContrastRatio.h"
#include "ServiceFixture.h"
#include "app/AppearanceController.h"
#include "app/Application.h"
#include "app/MainWindow.h"
#include "ui/browser/ColumnFileView.h"
#include "ui/browser/FileViewToolbar.h"
#include "ui/common/OwnIconsStyle.h"
#include "ui/common/Theme.h"
#include "ui/common/WindowStyle.h"
#include "ui/common/icons/Icons.h"
#include "ui/window/MainContent.h"
#include "ui/window/ProfileSidebarView.h"

#include <QAction>
#include <QApplication>
#include <QImage>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

namespace {

// Average relative luminance of every fourth pixel in each direction, using the Rec. 709 weights
// on the colour channels as stored; a 100 by 100 image gives 625 samples, and an empty one gives
// 0.
double meanLuminance(const QImage &image)
{
    double sum = 0;
    int count = 0;
    for (int y = 0; y < image.height(); y += 4) {
        for (int x = 0; x < image.width(); x += 4) {
            const QColor c = image.pixelColor(x, y);
            sum += 0.2126 * c.redF() + 0.7152 * c.greenF() + 0.0722 * c.blueF();
            ++count;
        }
    }
    return count ? sum / count : 0;
}

// An icon is seen when some of its pixels stand apart from the colour it is drawn on.
bool iconStandsOut(const QIcon &icon, const QColor &background)
{
    // Converted to ARGB32 so each pixel carries alpha; one opaque-enough pixel at 3:1 or more
    // against the background suffices.
    const QImage image = icon.pixmap(QSize(16, 16)).toImage().convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor pixel = image.pixelColor(x, y);
            if (pixel.alphaF() > 0.5 && contrastRatio(pixel, background) >= 3.0)
                return true;
        }
    }
    return false;
}

// Walks the menu bar's View menu to its Appearance submenu and returns the item whose text equals
// title exactly; nullptr when any level is missing.
QAction *appearanceItem(QMainWindow &window, const QString &title)
{
    for (QAction *top : window.menuBar()->actions()) {
        if (!top->menu() || top->text() != QStringLiteral("View"))
            continue;
        for (QAction *entry : top->menu()->actions()) {
            if (!entry->menu() || entry->text() != QStringLiteral("Appearance"))
                continue;
            for (QAction *item : entry->menu()->actions()) {
                if (item->text() == title)
                    return item;
            }
        }
    }
    return nullptr;
}

} // namespace

class AppAppearanceTest final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void palettes_textReadsOnItsBackground_data();
    void palettes_textReadsOnItsBackground();
    void menu_switchesAtOnceAndEveryToolbarIconStaysVisible();
    void choice_isKeptAcrossARestart();
    void names_roundTrip();
    void clearButton_isOursInTheCurrentColours_data();
    void clearButton_isOursInTheCurrentColours();
    // Reuses the appearance sequences of the clear-button test.
    void menuBarOverflow_followsTheColours_data() { clearButton_isOursInTheCurrentColours_data(); }
    void menuBarOverflow_followsTheColours();
};

void AppAppearanceTest::palettes_textReadsOnItsBackground_data()
{
    QTest::addColumn<bool>("dark");
    QTest::newRow("light") << false;
    QTest::newRow("dark") << true;
}

void AppAppearanceTest::palettes_textReadsOnItsBackground()
{
    QFETCH(bool, dark);
    auto *app = qobject_cast<QApplication *>(QCoreApplication::instance());
    // Theme::apply changes the palette of the whole application, so it also holds for the tests
    // that run after this one.
    Theme::apply(*app, dark ? Theme::Appearance::Dark : Theme::Appearance::Light);
    const QPalette palette = QApplication::palette();
    QCOMPARE(Theme::isDark(palette), dark);
    const QColor window = palette.color(QPalette::Window);
    const QColor base = palette.color(QPalette::Base);
    // (text, background) as the widgets draw them.
    const QList<std::tuple<const char *, QColor, QColor>> pairs{
        {"window text", palette.color(QPalette::WindowText), window},
        {"table text", palette.color(QPalette::Text), base},
        {"button text", palette.color(QPalette::ButtonText), palette.color(QPalette::Button)},
        {"secondary (placeholder) on window", palette.color(QPalette::PlaceholderText), window},
        {"secondary (placeholder) on base", palette.color(QPalette::PlaceholderText), base},
        {"selected row", palette.color(QPalette::HighlightedText), palette.color(QPalette::Highlight)},
        {"link", palette.color(QPalette::Link), window},
        {"sidebar captions", WindowStyle::secondaryText(), WindowStyle::controlColor()},
        {"pane captions", WindowStyle::secondaryText(), WindowStyle::windowColor()},
        {"warning notice", WindowStyle::warningText(), window},
        {"delete button", WindowStyle::readable(WindowStyle::destructive()), window},
        {"icons", WindowStyle::iconColor(), window},
    };
    for (const auto &[what, text, background] : pairs) {
        const double ratio = contrastRatio(text, background);
        // A failure names the pair, both colours and the ratio, for example "link: #... on #... is
        // 3.90:1".
        QVERIFY2(ratio >= 4.5, qPrintable(QStringLiteral("%1: %2 on %3 is %4:1")
                                              .arg(QString::fromLatin1(what), text.name(), background.name())
                                              .arg(ratio, 0, 'f', 2)));
    }
}

void AppAppearanceTest::menu_switchesAtOnceAndEveryToolbarIconStaysVisible()
{
    ServiceFixture fixture;
    QVERIFY2(fixture.isReady(), qPrintable(fixture.errorString()));
    // The real application, pointed at the fixture's test server through its configuration.
    Application app(fixture.env.config());
    app.start();
    MainWindow &window = app.mainWindow();
    window.resize(900, 600);
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    QAction *light = appearanceItem(window, QStringLiteral("Light"));
    QAction *dark = appearanceItem(window, QStringLiteral("Dark"));
    QVERIFY(light && dark && appearanceItem(window, QStringLiteral("System")));
    QVERIFY(light->isCheckable() && dark->isCheckable());

    // Light is chosen first so the comparison has a known start, whatever appearance an earlier
    // test left.
    light->trigger();
    QVERIFY(light->isChecked());
    const double lightLuminance = meanLuminance(window.grab().toImage());
    dark->trigger();
    QVERIFY(dark->isChecked() && !light->isChecked());
    QVERIFY(Theme::isDark(QApplication::palette()));
    const QImage darkShot = window.grab().toImage();
    // Kept for people to look at, beside the other screenshots of the suite.
    darkShot.save(QStringLiteral(QUENFOLD_BINARY_DIR "/appearance-dark.png"));
    const double darkLuminance = meanLuminance(darkShot);
    // Clearly apart: most of the window changes from near white to near black.
    QVERIFY2(lightLuminance - darkLuminance > 0.4,
             qPrintable(QStringLiteral("light %1, dark %2").arg(lightLuminance).arg(darkLuminance)));

    // The icons people click are redrawn for the dark window.
    const QColor background = QApplication::palette().color(QPalette::Window);
    ProfileSidebarView *sidebar = window.mainContent()->sidebar();
    QVERIFY(iconStandsOut(sidebar->refreshButton()->icon(), background));
    QVERIFY(iconStandsOut(sidebar->editButton()->icon(), background));
    FileViewToolbar *toolbar = window.fileView()->toolbar();
    QVERIFY(iconStandsOut(toolbar->uploadButton()->icon(), background));
    QVERIFY(iconStandsOut(toolbar->deleteButton()->icon(), background));
    // The test ends in Light, checked through the palette.
    light->trigger();
    QVERIFY(!Theme::isDark(QApplication::palette()));
}

void AppAppearanceTest::choice_isKeptAcrossARestart()
{
    QTemporaryDir dir;
    // The settings file lives in a temporary folder removed when dir goes out of scope.
    const QString settings = dir.filePath(QStringLiteral("settings.ini"));
    {
        // The first controller ends with this block, before the second is made, so the second
        // reads only what the first left in the file.
        AppearanceController first(settings);
        QCOMPARE(first.appearance(), Theme::Appearance::System);
        first.setAppearance(Theme::Appearance::Dark);
        QVERIFY(Theme::isDark(QApplication::palette()));
    }
    auto *app = qobject_cast<QApplication *>(QCoreApplication::instance());
    // Resetting to Light first shows that the second controller applies Dark by itself when it is
    // made.
    Theme::apply(*app, Theme::Appearance::Light);
    AppearanceController second(settings);
    QCOMPARE(second.appearance(), Theme::Appearance::Dark);
    QVERIFY(Theme::isDark(QApplication::palette()));
    second.setAppearance(Theme::Appearance::Light);
    // A third controller reads the Light the second wrote and applies it.
    AppearanceController third(settings);
    QCOMPARE(third.appearance(), Theme::Appearance::Light);
    QVERIFY(!Theme::isDark(QApplication::palette()));
}

void AppAppearanceTest::names_roundTrip()
{
    // Every appearance survives turning into its name and back; an unknown name gives nullopt.
    for (const Theme::Appearance appearance :
         {Theme::Appearance::System, Theme::Appearance::Light, Theme::Appearance::Dark})
        QCOMPARE(Theme::appearanceNamed(Theme::appearanceName(appearance)), appearance);
    QCOMPARE(Theme::appearanceNamed(QStringLiteral("purple")), std::nullopt);
}

void AppAppearanceTest::clearButton_isOursInTheCurrentColours_data()
{
    // The first appearance is applied before the field is made; each in the list is then applied
    // in turn while the field stays.
    QTest::addColumn<QList<Theme::Appearance>>("sequence");
    QTest::newRow("light") << QList<Theme::Appearance>{Theme::Appearance::Light};
    QTest::newRow("dark") << QList<Theme::Appearance>{Theme::Appearance::Dark};
    QTest::newRow("light, then dark") << QList<Theme::Appearance>{Theme::Appearance::Light, Theme::Appearance::Dark};
    QTest::newRow("dark, then light") << QList<Theme::Appearance>{Theme::Appearance::Dark, Theme::Appearance::Light};
    QTest::newRow("system, then dark") << QList<Theme::Appearance>{Theme::Appearance::System, Theme::Appearance::Dark};
}

void AppAppearanceTest::clearButton_isOursInTheCurrentColours()
{
    QFETCH(QList<Theme::Appearance>, sequence);
    auto *app = qobject_cast<QApplication *>(QCoreApplication::instance());
    Theme::apply(*app, sequence.first());
    QLineEdit field;
    field.setText(QStringLiteral("report"));
    OwnIconsStyle::enableClearButton(&field);
    QVERIFY(field.isClearButtonEnabled());
    for (const Theme::Appearance appearance : sequence) {
        Theme::apply(*app, appearance);
        // Without a platform theme every appearance is Fusion with our palette, under our icons.
        QVERIFY(qobject_cast<OwnIconsStyle *>(QApplication::style()));
        QCOMPARE(OwnIconsStyle::baseName(QApplication::style()), QStringLiteral("fusion"));
        QAction *clear = nullptr;
        // The clear action is the last child action of the field that has an icon.
        for (QAction *action : field.findChildren<QAction *>()) {
            if (!action->icon().isNull())
                clear = action;
        }
        QVERIFY(clear);
        // Both images in ARGB32, so the comparison is pixel for pixel against our Clear icon in
        // the current secondary text colour.
        const QImage shown = clear->icon().pixmap(QSize(16, 16)).toImage().convertToFormat(QImage::Format_ARGB32);
        const QImage expected = Icons::pixmap(Icons::Name::Clear, 16, WindowStyle::secondaryText())
                                    .toImage()
                                    .convertToFormat(QImage::Format_ARGB32);
        QCOMPARE(shown, expected);
        QVERIFY(iconStandsOut(clear->icon(), QApplication::palette().color(QPalette::Base)));
        // The text stays and clicking the button still clears it.
        QCOMPARE(field.text(), QStringLiteral("report"));
    }
    // The clear button is the tool button the line edit creates for its clear action; clicking it
    // must empty the field.
    auto *button = field.findChild<QToolButton *>();
    QVERIFY(button);
    button->click();
    QVERIFY(field.text().isEmpty());
}

void AppAppearanceTest::menuBarOverflow_followsTheColours()
{
    // The menu bar takes its overflow button's icon when it is made, in the colours of that moment.
    QFETCH(QList<Theme::Appearance>, sequence);
    auto *app = qobject_cast<QApplication *>(QCoreApplication::instance());
    Theme::apply(*app, sequence.first());
    QMainWindow window;
    for (const QString &title : {QStringLiteral("File"), QStringLiteral("Edit"), QStringLiteral("View"),
                                 QStringLiteral("Window"), QStringLiteral("Help")})
        window.menuBar()->addMenu(title);
    window.resize(120, 80);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // The window is only 120 wide, too narrow for five menus, so the menu bar shows its overflow
    // button, found by that object name.
    auto *overflow = window.menuBar()->findChild<QToolButton *>(QStringLiteral("qt_menubar_ext_button"));
    QVERIFY(overflow);
    QTRY_VERIFY(overflow->isVisible());
    // Grabbing paints the window so the menu bar has laid out its button.
    window.grab();

    // True when the icon matches our right chevron drawn in color, pixel for pixel.
    const auto rendering = [](const QIcon &icon, const QColor &color) {
        return icon.pixmap(QSize(16, 16)).toImage().convertToFormat(QImage::Format_ARGB32) ==
               Icons::pixmap(Icons::Name::ChevronRight, 16, color).toImage().convertToFormat(QImage::Format_ARGB32);
    };
    for (const Theme::Appearance appearance : sequence) {
        Theme::apply(*app, appearance);
        const QColor ink = WindowStyle::iconColor();
        // The window-text colour of the opposite palette: the icon must match the current ink and
        // not the other, so an icon kept from a previous appearance fails.
        const QColor other = Theme::isDark(QApplication::palette()) ? Theme::lightPalette().color(QPalette::WindowText)
                                                                    : Theme::darkPalette().color(QPalette::WindowText);
        QVERIFY(rendering(overflow->icon(), ink));
        QVERIFY(!rendering(overflow->icon(), other));
        QVERIFY(iconStandsOut(overflow->icon(), QApplication::palette().color(QPalette::Window)));
        // Repainted before the next appearance, so each step starts from a drawn window.
        window.grab();
    }
}

QTEST_MAIN(AppAppearanceTest)
#include "app_appearance.moc"
