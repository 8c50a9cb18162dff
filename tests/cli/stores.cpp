// quenfold-cli's uploads and vector-store commands against the test server, checked in the
// server's own state.

#include "CliAccount.h"
#include "CliRunner.h"
#include "HostileServer.h"
#include "ProfileTestEnvironment.h"
#include "TestServer.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

namespace {

// The account key shared by both seeds, the Setup, and every lookup of the server's state.
const QString kKey = QStringLiteral("sk-cli-stores");

// vs_main holds file-1 as completed and file-2 as failed, with file-2 attached later. file-3 is in
// no store. The byte sizes and times are only what the server lists back.
QJsonObject seed()
{
    const QJsonArray files{QJsonObject{{"id", "file-1"},
                                       {"filename", "one.txt"},
                                       {"bytes", 3},
                                       {"purpose", "assistants"},
                                       {"created_at", 1700000001}},
                           QJsonObject{{"id", "file-2"},
                                       {"filename", "two.txt"},
                                       {"bytes", 3},
                                       {"purpose", "assistants"},
                                       {"created_at", 1700000002}},
                           QJsonObject{{"id", "file-3"},
                                       {"filename", "three.txt"},
                                       {"bytes", 5},
                                       {"purpose", "assistants"},
                                       {"created_at", 1700000003}}};
    const QJsonArray stores{QJsonObject{
        {"id", "vs_main"},
        {"name", "Main"},
        {"created_at", 1700000010},
        {"files", QJsonArray{QJsonObject{{"file_id", "file-1"}, {"status", "completed"}, {"created_at", 1700000011}},
                             QJsonObject{{"file_id", "file-2"}, {"status", "failed"}, {"created_at", 1700000012}}}}}};
    return QJsonObject{
        {"accounts", QJsonArray{QJsonObject{{"key", kKey}, {"files", files}, {"vector_stores", stores}}}}};
}

// Lists no stores by hand and only asks the server to generate count of them. Their ids come from
// the server, so tests must read them back from its state.
QJsonObject manyStores(int count)
{
    return QJsonObject{
        {"accounts", QJsonArray{QJsonObject{
                         {"key", kKey},
                         {"generate", QJsonObject{{"files", 0}, {"vector_stores", count}, {"files_per_store", 0}}}}}}};
}

QJsonObject storeOf(TestServer &server, const QString &storeId)
{
    for (const QJsonValue &value : server.accountState(kKey).value("vector_stores").toArray()) {
        if (value.toObject().value("id").toString() == storeId)
            return value.toObject();
    }
    return {};
}

// An unknown store id gives an empty list, because storeOf returns an empty object.
QStringList storeFileIds(TestServer &server, const QString &storeId)
{
    QStringList ids;
    for (const QJsonValue &value : storeOf(server, storeId).value("files").toArray())
        ids.append(value.toObject().value("id").toString());
    ids.sort();
    return ids;
}

// Takes the text before the first tab of each line. A line with no tab is kept whole.
QStringList firstColumn(const QStringList &lines)
{
    QStringList ids;
    for (const QString &line : lines)
        ids.append(line.section(u'\t', 0, 0));
    return ids;
}

struct Setup final : CliAccount
{
    explicit Setup(const QJsonObject &seed) : CliAccount(QStringLiteral(QUENFOLD_CLI_PATH), seed, kKey) {}
};

// Succeeds only if the file opens and every byte is written; a short write counts as a failure.
bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

} // namespace

class CliStoresTest final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void upload_toTheAccount_createsTheFilesWithTheirPurpose();
    void upload_intoAStore_attachesTheFiles();
    void upload_refusesAMissingPath();
    void upload_onATerminal_drawsAProgressBar();
    void storesList_printsEveryPage();
    void listing_cutShortByAFaultyServer_saysSo_data();
    void listing_cutShortByAFaultyServer_saysSo();
    void storeFiles_filtersByStatus_data();
    void storeFiles_filtersByStatus();
    void add_attachesFromStandardInputAndReportsFailures();
};

void CliStoresTest::upload_toTheAccount_createsTheFilesWithTheirPurpose()
{
    Setup s(seed());
    QVERIFY2(s.server.isRunning(), qPrintable(s.server.errorString()));
    QVERIFY(s.stored);
    QTemporaryDir dir;
    QVERIFY(writeFile(dir.filePath("report.txt"), "quarterly numbers"));
    QVERIFY(writeFile(dir.filePath("data.jsonl"), "{\"a\":1}\n"));

    // Uploads two files at once with the purpose user_data.
    const CliRunner::Result result = s.cli.run(
        {"files", "upload", dir.filePath("report.txt"), dir.filePath("data.jsonl"), "--purpose", "user_data"});
    QVERIFY2(result.exitCode == 0, qPrintable(result.describe()));
    // Piped: no progress bar, only the summary.
    QVERIFY2(!result.err.contains('\r'), qPrintable(result.describe()));
    // The summary goes to standard error and counts the uploads that succeeded against those asked
    // for.
    QVERIFY2(result.err.contains("Uploaded 2 of 2 file(s)."), qPrintable(result.describe()));

    // The seeded files all have the purpose "assistants", so only the two uploads match this
    // filter. They are keyed by filename.
    QHash<QString, QJsonObject> created;
    for (const QJsonValue &value : s.server.accountState(kKey).value("files").toArray()) {
        const QJsonObject file = value.toObject();
        if (file.value("purpose").toString() == QLatin1String("user_data"))
            created.insert(file.value("filename").toString(), file);
    }
    QCOMPARE(created.size(), 2);
    // 17 is the length of "quarterly numbers", and 8 is the seven characters of {"a":1} plus the
    // newline.
    QCOMPARE(created.value("report.txt").value("bytes").toInt(), 17);
    QCOMPARE(created.value("data.jsonl").value("bytes").toInt(), 8);
    // Standard output names each new file by its id, for the next command of a script.
    const QStringList lines = result.outLines();
    // Compared as sets, so the order of the printed lines does not matter.
    QCOMPARE(QSet<QString>(lines.cbegin(), lines.cend()),
             (QSet<QString>{created.value("report.txt").value("id").toString() + "\treport.txt",
                            created.value("data.jsonl").value("id").toString() + "\tdata.jsonl"}));
}

void CliStoresTest::upload_intoAStore_attachesTheFiles()
{
    Setup s(seed());
    QVERIFY2(s.server.isRunning(), qPrintable(s.server.errorString()));
    QVERIFY(s.stored);
    QTemporaryDir dir;
    QVERIFY(writeFile(dir.filePath("guide.md"), "# Guide\n"));

    const CliRunner::Result result =
        s.cli.run({"files", "upload", "--store", "vs_main", "--json", dir.filePath("guide.md")});
    QVERIFY2(result.exitCode == 0, qPrintable(result.describe()));
    QCOMPARE(result.outLines().size(), 1);
    // With --json the single line is the new file, and its id must be non-empty before it is
    // looked for in the store.
    const QString id = QJsonDocument::fromJson(result.outLines().constFirst().toUtf8()).object().value("id").toString();
    QVERIFY(!id.isEmpty());
    QVERIFY2(storeFileIds(s.server, "vs_main").contains(id), qPrintable(id));

    // Giving --store together with --purpose batch is refused as a usage error, exit 2.
    const CliRunner::Result refused =
        s.cli.run({"files", "upload", "--store", "vs_main", "--purpose", "batch", dir.filePath("guide.md")});
    QVERIFY2(refused.exitCode == 2, qPrintable(refused.describe()));
}

void CliStoresTest::upload_refusesAMissingPath()
{
    Setup s(seed());
    QVERIFY2(s.server.isRunning(), qPrintable(s.server.errorString()));
    QVERIFY(s.stored);
    QTemporaryDir dir;

    // A path that does not exist is refused with exit 2 and "Not a file".
    const CliRunner::Result result = s.cli.run({"files", "upload", dir.filePath("absent.txt")});
    QVERIFY2(result.exitCode == 2, qPrintable(result.describe()));
    QVERIFY2(result.err.contains("Not a file"), qPrintable(result.describe()));
    // The account still has only its three seeded files, so nothing was uploaded.
    QCOMPARE(s.server.accountState(kKey).value("files").toArray().size(), 3);
}

void CliStoresTest::upload_onATerminal_drawsAProgressBar()
{
    // Without script the test cannot give the tool a terminal, so it is skipped rather than
    // failed.
    if (QStandardPaths::findExecutable(QStringLiteral("script")).isEmpty())
        QSKIP("util-linux 'script' is needed to give the tool a terminal");
    Setup s(seed());
    QVERIFY2(s.server.isRunning(), qPrintable(s.server.errorString()));
    QVERIFY(s.stored);
    QTemporaryDir dir;
    // Writes a 3 MiB file of 'x' bytes.
    QVERIFY(writeFile(dir.filePath("large.bin"), QByteArray(3 * 1024 * 1024, 'x')));

    // script -qec runs the command under a pseudo-terminal, discards its typescript to /dev/null
    // and reads input from /dev/null. The path is put in by replacing "$1" in the text.
    const CliRunner::Result result =
        s.cli.runShell(QStringLiteral("script -qec '\"$CLI\" files upload \"$1\"' /dev/null < /dev/null")
                           .replace(QStringLiteral("$1"), dir.filePath("large.bin")));
    QVERIFY2(result.exitCode == 0, qPrintable(result.describe()));
    // The bar is redrawn in place and cleared before the summary.
    QVERIFY2(result.out.contains("] 100% "), qPrintable(result.describe()));
    // "\r\033[K" moves back to the start of the line and erases it, which is how the bar is
    // redrawn and cleared.
    QVERIFY2(result.out.contains("\r\033[K"), qPrintable(result.describe()));
    // Under script, everything written to the terminal reaches out, including the summary.
    QVERIFY2(result.out.contains("Uploaded 1 of 1 file(s)."), qPrintable(result.describe()));
}

void CliStoresTest::storesList_printsEveryPage()
{
    // More than one page of a hundred.
    Setup s(manyStores(230));
    QVERIFY2(s.server.isRunning(), qPrintable(s.server.errorString()));
    QVERIFY(s.stored);

    // --json prints one line per store.
    const CliRunner::Result result = s.cli.run({"stores", "list", "--json"});
    QVERIFY2(result.exitCode == 0, qPrintable(result.describe()));
    QSet<QString> listed;
    for (const QString &line : result.outLines())
        listed.insert(QJsonDocument::fromJson(line.toUtf8()).object().value("id").toString());
    QSet<QString> expected;
    for (const QJsonValue &value : s.server.accountState(kKey).value("vector_stores").toArray())
        expected.insert(value.toObject().value("id").toString());
    // Counting lines catches an id printed twice, which comparing sets alone would hide.
    QCOMPARE(result.outLines().size(), 230);
    QCOMPARE(listed, expected);
}

void CliStoresTest::listing_cutShortByAFaultyServer_saysSo_data()
{
    QTest::addColumn<QString>("mode");
    QTest::addColumn<QStringList>("command");
    // A listed value of -1 means the count is not fixed, and the test only asks for a non-empty
    // listing.
    QTest::addColumn<int>("listed");
    // Every page repeats the same stores under a new cursor: one page's worth, then the stop.
    QTest::newRow("stores repeated") << "repeated-store-pages" << QStringList{"stores", "list"} << 5;
    // The same page and cursor forever.
    QTest::newRow("files repeat their cursor") << "repeat-cursor-files" << QStringList{"files", "list"} << -1;
}

void CliStoresTest::listing_cutShortByAFaultyServer_saysSo()
{
    QFETCH(QString, mode);
    QFETCH(QStringList, command);
    QFETCH(int, listed);
    // The mode picks how the hostile server misbehaves, and --count 5 sets how many items it
    // serves.
    HostileServer server(mode, {QStringLiteral("--count"), QStringLiteral("5")});
    QVERIFY2(server.isRunning(), qPrintable(server.errorString()));
    // Builds the environment and a profile by hand, because the profile must point at the hostile
    // server rather than at a seeded TestServer.
    ProfileTestEnvironment env;
    CliRunner cli(QStringLiteral(QUENFOLD_CLI_PATH), env);
    const ApiProfile profile = ApiProfile::create(QStringLiteral("Faulty"), kKey, server.baseUrlText());
    QVERIFY(CliRunner::storeProfiles(env, {profile}, profile.id));

    const CliRunner::Result result = cli.run(command);
    // What was listed is printed once, and the listing is said to be incomplete.
    QVERIFY2(result.exitCode == 0, qPrintable(result.describe()));
    const QStringList ids = firstColumn(result.outLines());
    // The set has the same size as the list, so no id was printed twice.
    QCOMPARE(QSet<QString>(ids.cbegin(), ids.cend()).size(), ids.size());
    if (listed >= 0)
        QCOMPARE(ids.size(), listed);
    else
        QVERIFY2(!ids.isEmpty(), qPrintable(result.describe()));
    // Exit stays 0, and the cut-short listing is reported only as a warning on standard error.
    QVERIFY2(result.err.contains("the list may be incomplete"), qPrintable(result.describe()));
    QVERIFY(!result.err.contains("DEBUG: "));
}

void CliStoresTest::storeFiles_filtersByStatus_data()
{
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<int>("status");
    QTest::addColumn<QStringList>("expected");

    // file-2 was attached later and is listed before file-1.
    QTest::newRow("all") << QStringList{} << 0 << QStringList{"file-2", "file-1"};
    QTest::newRow("completed") << QStringList{"--status", "completed"} << 0 << QStringList{"file-1"};
    QTest::newRow("failed") << QStringList{"--status", "failed"} << 0 << QStringList{"file-2"};
    // An unknown status is a usage error, exit 2, and prints no lines.
    QTest::newRow("unknown status") << QStringList{"--status", "done"} << 2 << QStringList{};
}

void CliStoresTest::storeFiles_filtersByStatus()
{
    QFETCH(QStringList, options);
    QFETCH(int, status);
    QFETCH(QStringList, expected);
    Setup s(seed());
    QVERIFY2(s.server.isRunning(), qPrintable(s.server.errorString()));
    QVERIFY(s.stored);

    const CliRunner::Result result = s.cli.run(QStringList{"stores", "files", "vs_main"} + options);
    QVERIFY2(result.exitCode == status, qPrintable(result.describe()));
    QCOMPARE(firstColumn(result.outLines()), expected);
}

void CliStoresTest::add_attachesFromStandardInputAndReportsFailures()
{
    Setup s(seed());
    QVERIFY2(s.server.isRunning(), qPrintable(s.server.errorString()));
    QVERIFY(s.stored);

    // "-" makes the tool read file ids from standard input, which is given here as the second
    // argument of run().
    const CliRunner::Result added = s.cli.run({"stores", "add", "vs_main", "-"}, "file-3\n");
    QVERIFY2(added.exitCode == 0, qPrintable(added.describe()));
    QCOMPARE(storeFileIds(s.server, "vs_main"), (QStringList{"file-1", "file-2", "file-3"}));

    // With an unknown store the failure is reported for each file, prefixed with its id, and the
    // tool exits with 1.
    const CliRunner::Result unknownStore = s.cli.run({"stores", "add", "vs_missing", "file-3"});
    QVERIFY2(unknownStore.exitCode == 1, qPrintable(unknownStore.describe()));
    QVERIFY2(unknownStore.err.contains("file-3: "), qPrintable(unknownStore.describe()));

    // An unknown file id in a known store also exits with 1 and is named on standard error.
    const CliRunner::Result unknownFile = s.cli.run({"stores", "add", "vs_main", "file-nope"});
    QVERIFY2(unknownFile.exitCode == 1, qPrintable(unknownFile.describe()));
    QVERIFY2(unknownFile.err.contains("file-nope: "), qPrintable(unknownFile.describe()));
}

QTEST_GUILESS_MAIN(CliStoresTest)
#include "stores.moc"
