// Under the pseudo-translation (every text 40 % longer, in brackets) the main window, the profile
// editor, the purpose sheet and both delete confirmations still show every text whole: each label,
// button and placeholder has the room its text needs, and no two neighbouring widgets overlap. The
// pictures are kept under the build directory (test-artifacts/pseudo-translation) to look at.

#include "ServiceFixture.h"
#include "WidgetPictures.h"
#include "app/Application.h"
#include "app/MainWindow.h"
#include "app/Translations.h"
#include "ui/browser/ColumnFileView.h"
#include "ui/browser/flows/BatchDeleteFlow.h"
#include "ui/browser/flows/FileBrowserFlows.h"
#include "ui/browser/flows/PurposePickerView.h"
#include "ui/browser/flows/UploadFlow.h"
#include "ui/common/OverlayWidget.h"
#include "ui/window/MainContent.h"
#include "ui/window/ProfileEditor.h"
#include "ui/window/ProfileEditorState.h"
#include "ui/window/ProfileSidebarView.h"
#include "ui/window/SidebarRow.h"

#include <QAbstractButton>
#include <QFile>
#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSplitterHandle>
#include <QStyle>
#include <QTemporaryDir>
#include <QTest>
#include <QTextDocument>
#include <QToolButton>

#include <algorithm>

namespace {

// The key of the only seeded account; the profile created below uses it, so its requests reach
// that account's stores and files.
const QString pseudoKey = QStringLiteral("sk-pseudo");

// Three files are listed both in the account and in the single store, linked by the ids file-0 to
// file-2. Sizes grow with f: usage 1200, 2400 and 3600, bytes 48000, 96000 and 144000. The test
// waits for these three files in both views.
QJsonObject pseudoSeed()
{
    QJsonArray storeFiles;
    QJsonArray files;
    for (int f = 0; f < 3; ++f) {
        const QString id = QStringLiteral("file-%1").arg(f);
        storeFiles.append(QJsonObject{{QStringLiteral("file_id"), id},
                                      {QStringLiteral("status"), QStringLiteral("completed")},
                                      {QStringLiteral("usage_bytes"), 1200 * (f + 1)}});
        files.append(QJsonObject{{QStringLiteral("id"), id},
                                 {QStringLiteral("filename"), QStringLiteral("handbook-part-%1.pdf").arg(f)},
                                 {QStringLiteral("bytes"), 48000 * (f + 1)},
                                 {QStringLiteral("purpose"), QStringLiteral("assistants")},
                                 {QStringLiteral("created_at"), 1700000000 + f}});
    }
    const QJsonArray stores{QJsonObject{{QStringLiteral("id"), QStringLiteral("vs_pseudo")},
                                        {QStringLiteral("name"), QStringLiteral("Product manuals")},
                                        {QStringLiteral("created_at"), 1700000000},
                                        {QStringLiteral("files"), storeFiles}}};
    return QJsonObject{
        {QStringLiteral("accounts"), QJsonArray{QJsonObject{{QStringLiteral("key"), pseudoKey},
                                                            {QStringLiteral("files"), files},
                                                            {QStringLiteral("vector_stores"), stores}}}}};
}

// Gives the class name plus "#objectName" when the widget has one, for example "QPushButton#ok".
// Failure messages use it to name the widgets that overlap and their parent.
QString describe(const QWidget *widget)
{
    QString name = QString::fromLatin1(widget->metaObject()->className());
    if (!widget->objectName().isEmpty())
        name += QLatin1Char('#') + widget->objectName();
    return name;
}

// Overlays cover their parent on purpose, and a splitter's handle reaches over the panes it divides so
// that it is easier to grab.
bool coversOnPurpose(const QWidget *widget)
{
    // Widgets that are transparent for mouse events take no clicks, so they are left out of the
    // overlap check in the same way.
    return qobject_cast<const OverlayWidget *>(widget) != nullptr ||
           qobject_cast<const QSplitterHandle *>(widget) != nullptr ||
           widget->testAttribute(Qt::WA_TransparentForMouseEvents);
}

// An empty result means the label is fine. Labels with no text, or showing a pixmap, are not
// measured.
QString labelProblem(const QLabel *label)
{
    if (label->text().isEmpty() || !label->pixmap().isNull())
        return {};
    // The room is the contents rectangle shrunk by the label's margin on all four sides.
    const QRect room =
        label->contentsRect().adjusted(label->margin(), label->margin(), -label->margin(), -label->margin());
    // Text counts as rich when the format says so, or when the format is automatic and
    // Qt::mightBeRichText thinks the text is markup. Such text is measured through the label's own
    // layout.
    const bool rich = label->textFormat() == Qt::RichText ||
                      (label->textFormat() == Qt::AutoText && Qt::mightBeRichText(label->text()));
    if (label->wordWrap() || rich) {
        // A wrapped (or rich) text needs the height its layout takes at the label's width.
        const int needed = label->heightForWidth(label->width());
        // One pixel of slack absorbs rounding between the layout's height and the widget's height.
        if (needed > label->height() + 1)
            return QStringLiteral("label \"%1\" needs %2 px of height, has %3")
                .arg(label->text())
                .arg(needed)
                .arg(label->height());
        return {};
    }
    // A single plain line is measured inside the room with the label's own alignment.
    // TextShowMnemonic makes an "&" mnemonic marker count as drawn, not as a literal character.
    const QRect needed =
        QFontMetrics(label->font()).boundingRect(room, int(label->alignment()) | Qt::TextShowMnemonic, label->text());
    // One pixel of slack on each axis: needing 101x20 in a 100x20 room passes, while 102x20 fails.
    if (needed.width() > room.width() + 1 || needed.height() > room.height() + 1)
        return QStringLiteral("label \"%1\" needs %2x%3 px, has %4x%5")
            .arg(label->text())
            .arg(needed.width())
            .arg(needed.height())
            .arg(room.width())
            .arg(room.height());
    return {};
}

QString buttonProblem(const QAbstractButton *button)
{
    if (button->text().isEmpty())
        return {};
    // The style's size for the text and icon, with its own padding.
    const QSize needed = button->sizeHint();
    // The button's current size must hold its size hint, within one pixel, in both width and
    // height.
    if (needed.width() > button->width() + 1 || needed.height() > button->height() + 1)
        return QStringLiteral("button \"%1\" needs %2x%3 px, has %4x%5")
            .arg(button->text())
            .arg(needed.width())
            .arg(needed.height())
            .arg(button->width())
            .arg(button->height());
    return {};
}

QString placeholderProblem(const QLineEdit *edit)
{
    // A placeholder is drawn only while the edit is empty, so it is checked only then, and only
    // when there is one.
    if (!edit->text().isEmpty() || edit->placeholderText().isEmpty())
        return {};
    // The style's frame width is subtracted only when the edit draws a frame.
    const int frame = edit->hasFrame() ? edit->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, edit) : 0;
    const QMargins margins = edit->textMargins();
    // QLineEdit keeps two pixels free on either side of its text.
    const int room = edit->contentsRect().width() - 2 * frame - margins.left() - margins.right() - 4;
    // Only the width of the single line is compared; a line edit has no wrapping to check.
    const int needed = QFontMetrics(edit->font()).horizontalAdvance(edit->placeholderText());
    if (needed > room)
        return QStringLiteral("placeholder \"%1\" needs %2 px, has %3")
            .arg(edit->placeholderText())
            .arg(needed)
            .arg(room);
    return {};
}

// Every text of `root` that does not fit its widget, and every pair of visible siblings that overlap.
QStringList layoutProblems(const QWidget *root)
{
    QStringList problems;
    // The root comes first, followed by all of its descendants, since findChildren searches
    // recursively.
    QList<const QWidget *> widgets{root};
    for (const QWidget *child : root->findChildren<QWidget *>())
        widgets.append(child);
    for (const QWidget *widget : std::as_const(widgets)) {
        // The root is always checked. Descendants hidden relative to it, or that are windows of
        // their own, are skipped here and checked by their own VERIFY_WHOLE call.
        if (widget != root && (!widget->isVisibleTo(root) || widget->isWindow()))
            continue;
        QString problem;
        // Each widget gets at most one text check, chosen by type in this order. Widgets of any
        // other type take part only in the overlap check.
        if (const auto *label = qobject_cast<const QLabel *>(widget))
            problem = labelProblem(label);
        else if (const auto *button = qobject_cast<const QAbstractButton *>(widget))
            problem = buttonProblem(button);
        else if (const auto *edit = qobject_cast<const QLineEdit *>(widget))
            problem = placeholderProblem(edit);
        if (!problem.isEmpty())
            problems.append(problem);

        // Overlaps are looked for only among the direct, visible, non-window children of this
        // widget, all positioned in its coordinates. Widgets that cover on purpose are left out.
        QList<const QWidget *> siblings;
        for (const QObject *object : widget->children()) {
            const auto *child = qobject_cast<const QWidget *>(object);
            if (child && !child->isWindow() && child->isVisibleTo(root) && !coversOnPurpose(child))
                siblings.append(child);
        }
        // Each unordered pair is compared once: n children give n(n−1)/2 tests, so 4 children give
        // 6.
        for (qsizetype a = 0; a < siblings.size(); ++a) {
            for (qsizetype b = a + 1; b < siblings.size(); ++b) {
                // QRect::intersects needs a shared pixel, so widgets placed edge to edge do not
                // count as overlapping.
                if (siblings[a]->geometry().intersects(siblings[b]->geometry()))
                    problems.append(QStringLiteral("%1 and %2 overlap in %3")
                                        .arg(describe(siblings[a]), describe(siblings[b]), describe(widget)));
            }
        }
    }
    return problems;
}

// A text from the window, so the test can tell the pseudo-translation is really in use.
bool looksPseudoTranslated(const QString &text)
{
    // Only the brackets are checked, not the added length; that is enough to show that a
    // translated text, not the source text, is being shown.
    return text.startsWith(QLatin1Char('[')) && text.endsWith(QLatin1Char(']'));
}

// Where the pictures go.
const WidgetPictures pictures(QStringLiteral("test-artifacts/pseudo-translation"));

// Layouts settle before anything is measured or drawn, as they would before the next paint.
void settle()
{
    // Only pending LayoutRequest events are delivered, for every receiver, without running the
    // event loop. Geometries are then current, and nothing else that is queued runs.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
}

} // namespace

// Fails with every problem found, one per line.
#define VERIFY_WHOLE(widget)                                                                                           \
    do {                                                                                                               \
        settle();                                                                                                      \
        const QStringList problems = layoutProblems(widget);                                                           \
        QVERIFY2(problems.isEmpty(), qPrintable(problems.join(QLatin1Char('\n'))));                                    \
    } while (false)

class AppPseudoTranslationTest final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void windows_showWholeTextsWhenLonger();
};

void AppPseudoTranslationTest::initTestCase()
{
    // The translation file's path comes from the QUENFOLD_PSEUDO_QM macro. The test stops at once
    // if the file is missing, and the failure message is the path.
    QVERIFY2(QFile::exists(QStringLiteral(QUENFOLD_PSEUDO_QM)), QUENFOLD_PSEUDO_QM);
    // Installed once, before any window of the test is built, so the widgets are created with the
    // translated texts.
    QVERIFY(Translations::installFile(*QCoreApplication::instance(), QStringLiteral(QUENFOLD_PSEUDO_QM)));
}

void AppPseudoTranslationTest::windows_showWholeTextsWhenLonger()
{
    ServiceFixture fixture(pseudoSeed());
    QVERIFY2(fixture.isReady(), qPrintable(fixture.errorString()));
    Application app(fixture.env.config());
    app.start();
    MainWindow &window = app.mainWindow();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    MainContent *content = window.mainContent();
    ProfileSidebarView *sidebar = content->sidebar();

    // No profile yet.
    QVERIFY(sidebar->noProfileState()->isVisible());
    // At least one hint label of the empty state must show a translated text; otherwise the layout
    // checks would be measuring the untranslated texts.
    const QList<QLabel *> hints = sidebar->noProfileState()->findChildren<QLabel *>();
    QVERIFY(std::any_of(hints.cbegin(), hints.cend(),
                        [](const QLabel *label) { return looksPseudoTranslated(label->text()); }));
    // The picture is saved before the check, so a failing layout still leaves a picture to look
    // at.
    QVERIFY(pictures.save(&window, QStringLiteral("main-no-profile.png")));
    VERIFY_WHOLE(&window);

    // A profile with its store selected.
    ViewModel &vm = app.viewModel();
    const ApiProfile profile =
        ApiProfile::create(QStringLiteral("Acme production"), pseudoKey, fixture.server.baseUrlText());
    // A second profile is added, never selected, so that the profile editor later offers to
    // delete.
    vm.setProfiles({profile, ApiProfile::create(QStringLiteral("Staging"), QStringLiteral("sk-other"),
                                                fixture.server.baseUrlText())});
    vm.setSelectedProfileId(profile.id);
    // Refreshing loads the stores from the fixture's server. The test then waits both for the
    // single row and for loading to end, so the layout is final.
    QTest::mouseClick(sidebar->refreshButton(), Qt::LeftButton);
    QTRY_COMPARE(sidebar->storeRows().size(), 1);
    QTRY_VERIFY(!vm.isLoadingStores());
    // Selecting the store loads its three files into the pane.
    QTest::mouseClick(sidebar->storeRows().first(), Qt::LeftButton);
    QTRY_COMPARE(vm.files().size(), 3);
    QTRY_VERIFY(!vm.isLoadingFiles());
    QVERIFY(pictures.save(&window, QStringLiteral("main-store.png")));
    VERIFY_WHOLE(&window);

    // Taking files out of the store asks first.
    ColumnFileView *files = window.fileView();
    // Every file is selected before the confirmation is requested, so the dialog is about all
    // three files.
    files->selectAllFiles();
    BatchDeleteFlow &deletion = files->flows().batchDelete();
    deletion.requestDeleteConfirmation();
    // The flow exposes its dialog while it is open; the waits after reject depend on it going back
    // to null.
    QMessageBox *removal = deletion.confirmationDialog();
    QVERIFY(removal);
    QVERIFY(QTest::qWaitForWindowExposed(removal));
    QVERIFY(looksPseudoTranslated(removal->text()));
    QVERIFY(pictures.save(removal, QStringLiteral("confirm-removal.png")));
    VERIFY_WHOLE(removal);
    removal->reject();
    QTRY_VERIFY(!deletion.confirmationDialog());

    // The account's files: deleting asks too, and an upload asks for the purpose.
    vm.setIsProfileFilesSelected(true);
    // Loads the account's own files for the selected profile; the test waits for all three and for
    // loading to end before measuring.
    vm.fetchProfileFiles(profile.id, false);
    QTRY_COMPARE(vm.profileFiles().size(), 3);
    QTRY_VERIFY(!vm.isLoadingProfileFiles());
    QVERIFY(pictures.save(&window, QStringLiteral("main-account-files.png")));
    VERIFY_WHOLE(&window);
    // The selection is made again because the pane now lists the account's files instead of the
    // store's.
    files->selectAllFiles();
    deletion.requestDeleteConfirmation();
    QMessageBox *confirmation = deletion.confirmationDialog();
    QVERIFY(confirmation);
    QVERIFY(QTest::qWaitForWindowExposed(confirmation));
    QVERIFY(pictures.save(confirmation, QStringLiteral("confirm-deletion.png")));
    VERIFY_WHOLE(confirmation);
    confirmation->reject();
    QTRY_VERIFY(!deletion.confirmationDialog());

    // The temporary directory and its file are removed when the test function returns.
    QTemporaryDir sources;
    const QString path = sources.filePath(QStringLiteral("notes.txt"));
    QFile note(path);
    // The file needs real content on disk because the upload flow is given its local URL.
    QVERIFY(note.open(QIODevice::WriteOnly));
    note.write("notes");
    note.close();
    UploadFlow &upload = files->flows().upload();
    // Importing the file must produce a purpose picker; the test then checks its upload button's
    // text and its layout.
    upload.handleFileImport({QUrl::fromLocalFile(path)});
    PurposePickerView *picker = upload.purposePicker();
    QVERIFY(picker);
    QVERIFY(QTest::qWaitForWindowExposed(picker));
    QVERIFY(looksPseudoTranslated(picker->uploadButton()->text()));
    QVERIFY(pictures.save(picker, QStringLiteral("purpose-sheet.png")));
    VERIFY_WHOLE(picker);
    // The picker is closed through QDialog::reject, reached by the cast.
    static_cast<QDialog *>(picker)->reject();

    // The profile editor, offering to delete since there are two profiles.
    QTest::mouseClick(sidebar->editButton(), Qt::LeftButton);
    // The editor is built in response to the click, so the test polls until it exists.
    QTRY_VERIFY(content->profileEditor());
    ProfileEditor *editor = content->profileEditor();
    QVERIFY(QTest::qWaitForWindowExposed(editor));
    QVERIFY(editor->deleteButton()->isVisible());
    QVERIFY(pictures.save(editor, QStringLiteral("profile-editor.png")));
    VERIFY_WHOLE(editor);
    editor->reject();
    // The log line tells where the pictures were written.
    qInfo("Pictures written to %s", qPrintable(pictures.directory()));
}

QTEST_MAIN(AppPseudoTranslationTest)
#include "app_pseudotranslation.moc"
