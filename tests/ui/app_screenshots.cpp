// Renders the main window (no profile; a profile with its stores and a store selected), the profile
// editor and the About window from the real widgets, checks that no text of them is cut off, and
// keeps the pictures as PNG files under the build directory for people to look at
// (scripts/screenshots runs this on a real X display).

#include "ServiceFixture.h"
#include "WidgetPictures.h"
#include "app/AboutWindow.h"
#include "app/Application.h"
#include "app/MainWindow.h"
#include "app/MenuController.h"
#include "ui/window/MainContent.h"
#include "ui/window/ProfileEditor.h"
#include "ui/window/ProfileEditorState.h"
#include "ui/window/ProfileSidebarView.h"
#include "ui/window/SidebarRow.h"

#include <QAbstractButton>
#include <QJsonArray>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

namespace {

// The only account's key; the profile created below uses it, so its stores and files come from
// this seed.
const QString shotKey = QStringLiteral("sk-screenshots");

// Builds three stores of four files each. The store files and the account's twelve files share the
// ids "file-i-f".
QJsonObject shotSeed()
{
    QJsonArray stores;
    const QStringList names{QStringLiteral("Product manuals"), QStringLiteral("Support tickets 2024"),
                            QStringLiteral("Legal")};
    for (int i = 0; i < names.size(); ++i) {
        QJsonArray files;
        for (int f = 0; f < 4; ++f) {
            const QString id = QStringLiteral("file-%1-%2").arg(i).arg(f);
            files.append(QJsonObject{{QStringLiteral("file_id"), id},
                                     {QStringLiteral("status"), QStringLiteral("completed")},
                                     {QStringLiteral("usage_bytes"), 1200 * (f + 1)}});
        }
        stores.append(QJsonObject{{QStringLiteral("id"), QStringLiteral("vs_shot_%1").arg(i)},
                                  {QStringLiteral("name"), names[i]},
                                  {QStringLiteral("created_at"), 1700000000 + 100 * (names.size() - i)},
                                  {QStringLiteral("files"), files}});
    }
    QJsonArray files;
    for (int i = 0; i < 3; ++i) {
        for (int f = 0; f < 4; ++f) {
            files.append(
                QJsonObject{{QStringLiteral("id"), QStringLiteral("file-%1-%2").arg(i).arg(f)},
                            {QStringLiteral("filename"), QStringLiteral("handbook-part-%1.pdf").arg(i * 4 + f)},
                            {QStringLiteral("bytes"), 48000 * (f + 1)},
                            {QStringLiteral("purpose"), QStringLiteral("assistants")},
                            {QStringLiteral("created_at"), 1700000000 + i * 10 + f}});
        }
    }
    return QJsonObject{
        {QStringLiteral("accounts"), QJsonArray{QJsonObject{{QStringLiteral("key"), shotKey},
                                                            {QStringLiteral("files"), files},
                                                            {QStringLiteral("vector_stores"), stores}}}}};
}

// Labels whose text is wider than the room they have, so the text is cut.
QStringList clippedLabels(const QWidget *window)
{
    QStringList clipped;
    for (const QLabel *label : window->findChildren<QLabel *>()) {
        // Hidden, empty, wrapped, explicitly rich and pixmap labels are skipped; the remaining
        // ones are measured as one plain line.
        if (!label->isVisibleTo(window) || label->text().isEmpty() || label->wordWrap() ||
            label->textFormat() == Qt::RichText || !label->pixmap().isNull())
            continue;
        const QFontMetrics metrics(label->font());
        const QRect room = label->contentsRect();
        // Measured from the top-left of the contents rectangle, with one pixel of slack on each
        // axis, as with 101 px of text in a 100 px label.
        const QRect needed = metrics.boundingRect(room, Qt::AlignLeft | Qt::AlignTop, label->text());
        if (needed.width() > room.width() + 1 || needed.height() > room.height() + 1)
            clipped.append(label->text());
    }
    return clipped;
}

// Where the pictures go.
const WidgetPictures pictures(QStringLiteral("screenshots"));

} // namespace

class AppScreenshotsTest final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void windows_renderWithoutClippedText();
};

void AppScreenshotsTest::windows_renderWithoutClippedText()
{
    ServiceFixture fixture(shotSeed());
    QVERIFY2(fixture.isReady(), qPrintable(fixture.errorString()));
    Application app(fixture.env.config());
    app.start();
    MainWindow &window = app.mainWindow();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    MainContent *content = window.mainContent();
    ProfileSidebarView *sidebar = content->sidebar();

    // No profile yet.
    QVERIFY(sidebar->noProfileState()->isVisible());
    // Comparing with an empty list makes a failure print the cut texts themselves.
    QCOMPARE(clippedLabels(&window), QStringList());
    QVERIFY(pictures.save(&window, QStringLiteral("main-no-profile.png")));

    // A profile with its stores, one store selected.
    ViewModel &vm = app.viewModel();
    const ApiProfile profile =
        ApiProfile::create(QStringLiteral("Acme production"), shotKey, fixture.server.baseUrlText());
    vm.setProfiles({profile});
    vm.setSelectedProfileId(profile.id);
    QTest::mouseClick(sidebar->refreshButton(), Qt::LeftButton);
    // All three seeded stores must appear as rows before the pane is checked.
    QTRY_COMPARE(sidebar->storeRows().size(), 3);
    QTRY_VERIFY(!vm.isLoadingStores());
    QTest::mouseClick(sidebar->storeRows().first(), Qt::LeftButton);
    // The first row shows four files, the ones seeded for that store.
    QTRY_COMPARE(vm.files().size(), 4);
    QTRY_VERIFY(!vm.isLoadingFiles());
    // The pane title shows the selected store's name.
    QCOMPARE(content->paneTitle(), QStringLiteral("Product manuals"));
    QCOMPARE(clippedLabels(&window), QStringList());
    QVERIFY(pictures.save(&window, QStringLiteral("main-with-stores.png")));

    // The profile editor over it, with a second profile so that it offers to delete.
    vm.setProfiles({profile, ApiProfile::create(QStringLiteral("Staging"), QStringLiteral("sk-other"), QString())});
    QTest::mouseClick(sidebar->editButton(), Qt::LeftButton);
    QTRY_VERIFY(content->profileEditor());
    ProfileEditor *editor = content->profileEditor();
    QVERIFY(QTest::qWaitForWindowExposed(editor));
    // The editor must open at exactly its fixed sheet size, so the picture has the same dimensions
    // on every run.
    QCOMPARE(editor->size(), QSize(ProfileEditor::sheetWidth, ProfileEditor::sheetHeight));
    QVERIFY(editor->deleteButton()->isVisible());
    QCOMPARE(clippedLabels(editor), QStringList());
    QVERIFY(pictures.save(editor, QStringLiteral("profile-editor.png")));
    // The editor is closed before the About window is opened, so each picture shows one window.
    editor->reject();

    // The About window.
    app.menuController().showAbout();
    // The About window is owned by the menu controller, which hands it out after showAbout.
    AboutWindow *about = app.menuController().aboutWindow();
    QVERIFY(about);
    QVERIFY(QTest::qWaitForWindowExposed(about));
    QCOMPARE(clippedLabels(about), QStringList());
    QVERIFY(pictures.save(about, QStringLiteral("about.png")));
    qInfo("Screenshots written to %s", qPrintable(pictures.directory()));
}

QTEST_MAIN(AppScreenshotsTest)
#include "app_screenshots.moc"
