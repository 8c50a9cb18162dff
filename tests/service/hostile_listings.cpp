/*
 * Lists an account's files through the view model while a HostileServer sends a listing too large
 * to log whole, or a file name that is not valid UTF-8. Each test builds a fresh profile
 * environment and captures the log. listAccountFiles then creates a ViewModel, registers and
 * selects one profile pointing at the server, and starts the file fetch. The test waits until
 * loading stops, then checks profileFiles and the captured log lines.
 */
#include "HostileServer.h"
#include "LogCapture.h"
#include "ProfileTestEnvironment.h"
#include "viewmodel/ViewModel.h"

#include <QTest>

#include <algorithm>
#include <memory>
#include <numeric>

// Account listings from a server that sends what no one should: a body too big to log whole, a name
// that is not UTF-8.
class HostileListingsTest final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void hugeListing_isListedAndTheLogStaysSmall();
    void nameNotUtf8_keepsThePageWithReplacementCharacters();
};

namespace {

const QString key = QStringLiteral("sk-hostile-listing");
// Two minutes, ample for a 4 MiB listing to be fetched and parsed.
constexpr int listingTimeoutMs = 120000;

// Lists the account's files of a fresh profile on `server`.
std::unique_ptr<ViewModel> listAccountFiles(const ProfileTestEnvironment &env, const HostileServer &server)
{
    // The model is built from env.config(). Both callers declare env before the returned model, so
    // the model is destroyed first.
    auto vm = std::make_unique<ViewModel>(env.config());
    const ApiProfile profile = ApiProfile::create(QStringLiteral("Hostile"), key, server.baseUrlText());
    vm->setProfiles({profile});
    vm->setSelectedProfileId(profile.id);
    // Callers wait for isLoadingProfileFiles to turn false rather than assume the files are ready
    // on return.
    vm->fetchProfileFiles(profile.id, false);
    return vm;
}

} // namespace

void HostileListingsTest::hugeListing_isListedAndTheLogStaysSmall()
{
    // 4 × 1024 × 1024 = 4194304 bytes, passed to the server as --bytes.
    constexpr qint64 listingBytes = 4 * 1024 * 1024;
    HostileServer server(QStringLiteral("huge-listing"), {QStringLiteral("--bytes"), QString::number(listingBytes)});
    QVERIFY2(server.isRunning(), qPrintable(server.errorString()));
    ProfileTestEnvironment env;
    LogCapture log;
    const std::unique_ptr<ViewModel> vm = listAccountFiles(env, server);
    QTRY_VERIFY_WITH_TIMEOUT(!vm->isLoadingProfileFiles(), listingTimeoutMs);

    // The listing must have been parsed into entries in spite of its size, not just received.
    QVERIFY(vm->profileFiles().size() > 1000);
    QVERIFY(vm->profileFiles().first().id.startsWith(QStringLiteral("file-huge-")));
    const QStringList lines = log.lines();
    // Sums the characters of every captured line, so a full 4 MiB dump would fail the check below.
    const qsizetype logged = std::accumulate(lines.cbegin(), lines.cend(), qsizetype(0),
                                             [](qsizetype sum, const QString &line) { return sum + line.size(); });
    // The dumped body is its first 64 KiB; the rest of the log is a few short lines.
    QVERIFY2(logged < 256 * 1024, qPrintable(QString::number(logged)));
    // Finds the dumped body by its opening. On failure, its last 80 characters are printed to show
    // how it ended.
    const auto dumped = std::find_if(lines.cbegin(), lines.cend(), [](const QString &line) {
        return line.startsWith(QStringLiteral("{\"object\":\"list\""));
    });
    QVERIFY(dumped != lines.cend());
    QVERIFY2(dumped->endsWith(QStringLiteral(" more bytes)")), qPrintable(dumped->right(80)));
}

void HostileListingsTest::nameNotUtf8_keepsThePageWithReplacementCharacters()
{
    HostileServer server(QStringLiteral("invalid-utf8-name"));
    QVERIFY2(server.isRunning(), qPrintable(server.errorString()));
    ProfileTestEnvironment env;
    LogCapture log;
    const std::unique_ptr<ViewModel> vm = listAccountFiles(env, server);
    QTRY_VERIFY_WITH_TIMEOUT(!vm->isLoadingProfileFiles(), listingTimeoutMs);

    // All ten files are kept, and exactly one name carries U+FFFD where its bytes were not UTF-8.
    QCOMPARE(vm->profileFiles().size(), 10);
    const auto replaced = [](const ProfileFile &file) { return file.name.contains(QChar::ReplacementCharacter); };
    QCOMPARE(std::count_if(vm->profileFiles().cbegin(), vm->profileFiles().cend(), replaced), 1);
    // Exactly one partial-read line, naming the single repair.
    QCOMPARE(log.linesStartingWith(QStringLiteral("DEBUG: Answer read in part, ")),
             QStringList{QStringLiteral("DEBUG: Answer read in part, 1 problem repaired: text that is not UTF-8, "
                                        "shown with replacement characters")});
}

// Runs the tests under a QCoreApplication with no GUI.
QTEST_GUILESS_MAIN(HostileListingsTest)
#include "hostile_listings.moc"
