// quenfold-cli's file commands against the test server: complete listings and their filters, and
// deletions whose outcome is checked in the server's own record.

#include "CliAccount.h"
#include "CliRunner.h"
#include "ProfileTestEnvironment.h"
#include "TestServer.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <QStandardPaths>
#include <QTest>

namespace {

// The key of the single account that every seed here defines.
const QString kKey = QStringLiteral("sk-cli-files");

// The bytes value comes from createdAt. For example, 1700000005 % 100 is 5, giving 1005, the value
// list_jsonLinesHaveTheDocumentedShape expects.
QJsonObject file(const QString &id, const QString &name, const QString &purpose, qint64 createdAt)
{
    return QJsonObject{{"id", id},
                       {"filename", name},
                       {"bytes", 1000 + createdAt % 100},
                       {"purpose", purpose},
                       {"created_at", createdAt}};
}

// Six files, two of them in a store.
QJsonObject smallAccount()
{
    // created_at rises in list order, so the newest-first listing reverses this order. file-a1 and
    // file-b1 are the two files attached to vs_docs.
    const QJsonArray files{file("file-a1", "alpha.txt", "assistants", 1700000001),
                           file("file-a2", "beta.pdf", "assistants", 1700000002),
                           file("file-b1", "batch-input.jsonl", "batch", 1700000003),
                           file("file-b2", "ALPHA-batch.jsonl", "batch", 1700000004),
                           file("file-u1", "notes.md", "user_data", 1700000005),
                           file("file-u2", "scan.png", "vision", 1700000006)};
    const QJsonArray stores{
        QJsonObject{{"id", "vs_docs"},
                    {"name", "Docs"},
                    {"files", QJsonArray{QJsonObject{{"file_id", "file-a1"}, {"status", "completed"}},
                                         QJsonObject{{"file_id", "file-b1"}, {"status", "completed"}}}}}};
    return QJsonObject{
        {"accounts", QJsonArray{QJsonObject{{"key", kKey}, {"files", files}, {"vector_stores", stores}}}}};
}

// The server makes up the files itself, so tests read their ids back with accountFileIds.
QJsonObject generatedAccount(int files)
{
    return QJsonObject{
        {"accounts", QJsonArray{QJsonObject{{"key", kKey}, {"generate", QJsonObject{{"files", files}}}}}}};
}

// Reads the server's own record, not the CLI's output. The expected lists below show it keeps
// files in the order they were seeded.
QStringList accountFileIds(TestServer &server)
{
    QStringList ids;
    for (const QJsonValue &value : server.accountState(kKey).value("files").toArray())
        ids.append(value.toObject().value("id").toString());
    return ids;
}

// section returns the text before the first tab, which is the id column of the plain listing. A
// line without a tab is kept whole.
QStringList firstColumn(const QStringList &lines)
{
    QStringList ids;
    for (const QString &line : lines)
        ids.append(line.section(u'\t', 0, 0));
    return ids;
}

// One CLI environment with a profile on the server.
struct Setup final : CliAccount
{
    // The tests use its server, cli and stored members. The profile it stores must be named
    // 'Main', as the prompt check expects.
    explicit Setup(const QJsonObject &seed) : CliAccount(QStringLiteral(QUENFOLD_CLI_PATH), seed, kKey) {}
};

} // namespace

class CliFilesTest final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The _data slots fill tables, and QtTest runs their partner slots once per row.
    void list_printsEveryMatchingFile_data();
    void list_printsEveryMatchingFile();
    void list_jsonLinesHaveTheDocumentedShape();
    void pipeline_deletesExactlyTheChosenFiles();
    void delete_onARateLimitedFlakyService_deletesEveryId();
    void delete_reportsUnknownIdsAndDeletesTheRest();
    void delete_dryRunDeletesNothing();
    void delete_refusesBadIdInput_data();
    void delete_refusesBadIdInput();
    void delete_onATerminal_asksFirst_data();
    void delete_onATerminal_asksFirst();
};

void CliFilesTest::list_printsEveryMatchingFile_data()
{
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QStringList>("expected");

    // The service lists newest first.
    QTest::newRow("all") << QStringList{}
                         << QStringList{"file-u2", "file-u1", "file-b2", "file-b1", "file-a2", "file-a1"};
    // Only the two batch files are left, still newest first.
    QTest::newRow("purpose") << QStringList{"--purpose", "batch"} << QStringList{"file-b2", "file-b1"};
    // The filter ignores case: "alpha" matches both alpha.txt and ALPHA-batch.jsonl.
    QTest::newRow("filter by name, any case") << QStringList{"--filter", "alpha"} << QStringList{"file-b2", "file-a1"};
    // The filter also matches ids, not only names.
    QTest::newRow("filter by id") << QStringList{"--filter", "file-u"} << QStringList{"file-u2", "file-u1"};
    // file-a1 and file-b1 are in vs_docs, so they are the two left out.
    QTest::newRow("in no store") << QStringList{"--not-in-any-store"}
                                 << QStringList{"file-u2", "file-u1", "file-b2", "file-a2"};
    // The filters combine. Leaving out stored files and keeping only batch files leaves file-b2,
    // and "ALPHA" matches its name.
    QTest::newRow("all three") << QStringList{"--not-in-any-store", "--purpose", "batch", "--filter", "ALPHA"}
                               << QStringList{"file-b2"};
    // No match still exits 0, with empty output and a silent stderr.
    QTest::newRow("nothing matches") << QStringList{"--filter", "zebra"} << QStringList{};
}

void CliFilesTest::list_printsEveryMatchingFile()
{
    QFETCH(QStringList, options);
    QFETCH(QStringList, expected);
    Setup s(smallAccount());
    QVERIFY2(s.server.isRunning(), qPrintable(s.server.errorString()));
    QVERIFY(s.stored);

    const CliRunner::Result result = s.cli.run(QStringList{"files", "list"} + options);
    QVERIFY2(result.exitCode == 0, qPrintable(result.describe()));
    // QCOMPARE checks the order as well as the set of ids.
    QCOMPARE(firstColumn(result.outLines()), expected);
    QVERIFY2(result.err.isEmpty(), qPrintable(result.describe()));
}

void CliFilesTest::list_jsonLinesHaveTheDocumentedShape()
{
    Setup s(smallAccount());
    QVERIFY2(s.server.isRunning(), qPrintable(s.server.errorString()));
    QVERIFY(s.stored);

    const CliRunner::Result result = s.cli.run({"files", "list", "--json", "--purpose", "user_data"});
    QVERIFY2(result.exitCode == 0, qPrintable(result.describe()));
    QCOMPARE(result.outLines().size(), 1);
    const QJsonObject line = QJsonDocument::fromJson(result.outLines().constFirst().toUtf8()).object();
    // The id and bytes values come from file(). For this file, bytes is 1000 + 5.
    const QJsonObject expected{
        {"id", "file-u1"}, {"name", "notes.md"}, {"purpose", "user_data"}, {"bytes", 1005}, {"created_at", 1700000005}};
    QCOMPARE(line, expected);
}

void CliFilesTest::pipeline_deletesExactlyTheChosenFiles()
{
    Setup s(smallAccount());
    QVERIFY2(s.server.isRunning(), qPrintable(s.server.errorString()));
    QVERIFY(s.stored);

    // The shell sees the tool as $CLI. grep keeps the JSON lines of batch files, and "delete -"
    // reads the ids from those lines on stdin.
    const CliRunner::Result result = s.cli.runShell(
        QStringLiteral("\"$CLI\" files list --json | grep '\"purpose\":\"batch\"' | \"$CLI\" files delete -"));
    QVERIFY2(result.exitCode == 0, qPrintable(result.describe()));
    QCOMPARE(accountFileIds(s.server), (QStringList{"file-a1", "file-a2", "file-u1", "file-u2"}));
    QVERIFY2(result.err.contains("Deleted 2 of 2 file(s)."), qPrintable(result.describe()));
    // Nothing but the deletions of the chosen files was sent besides the listing.
    QStringList deleted;
    for (const TestServer::Request &request : s.server.requests()) {
        if (request.method == QLatin1String("DELETE"))
            deleted.append(request.path);
    }
    // Sorted because the test does not depend on the order in which deletions are sent.
    deleted.sort();
    QCOMPARE(deleted, (QStringList{"/v1/files/file-b1", "/v1/files/file-b2"}));
}

void CliFilesTest::delete_onARateLimitedFlakyService_deletesEveryId()
{
    // The first 600 ids in server order are deleted, and the last 100 must survive.
    const int total = 700;
    const int chosen = 600;
    Setup s(generatedAccount(total));
    QVERIFY2(s.server.isRunning(), qPrintable(s.server.errorString()));
    QVERIFY(s.stored);
    const QStringList all = accountFileIds(s.server);
    const QStringList ids = all.mid(0, chosen);
    const QSet<QString> kept(all.cbegin() + chosen, all.cend());
    // A limit well under what a batch of 200 asks for, and failures the retries outlast.
    QVERIFY(s.server.setFaults(QJsonObject{{"rate_limit", QJsonObject{{"requests_per_second", 300}, {"burst", 40}}},
                                           {"transient", QJsonObject{{"seed", 5},
                                                                     {"server_error_share", 0.05},
                                                                     {"drop_share", 0.0},
                                                                     {"max_faults_per_target", 2},
                                                                     {"method", "DELETE"}}}}));

    // The ids are fed on stdin, one per line, ending with a newline.
    const CliRunner::Result result = s.cli.run({"files", "delete", "-"}, ids.join(u'\n').toUtf8() + '\n');
    QVERIFY2(result.exitCode == 0, qPrintable(result.describe()));
    const QStringList left = accountFileIds(s.server);
    // Compared as sets, since only which ids remain matters here.
    QCOMPARE(QSet<QString>(left.cbegin(), left.cend()), kept);
    QVERIFY2(result.err.contains("Deleted 600 of 600 file(s)."), qPrintable(result.describe()));
    const QJsonObject stats = s.server.stats();
    // The run met the limit and the faults, and came through them.
    QVERIFY2(stats.value("rate_limited").toInt() > 0, qPrintable(QJsonDocument(stats).toJson()));
    QVERIFY2(stats.value("faults").toInt() > 0, qPrintable(QJsonDocument(stats).toJson()));
}

void CliFilesTest::delete_reportsUnknownIdsAndDeletesTheRest()
{
    Setup s(smallAccount());
    QVERIFY2(s.server.isRunning(), qPrintable(s.server.errorString()));
    QVERIFY(s.stored);

    // One unknown id makes the exit code 1, yet the known id is still deleted.
    const CliRunner::Result result = s.cli.run({"files", "delete", "file-a2", "file-nope", "--json"});
    QVERIFY2(result.exitCode == 1, qPrintable(result.describe()));
    QCOMPARE(accountFileIds(s.server), (QStringList{"file-a1", "file-b1", "file-b2", "file-u1", "file-u2"}));
    QVERIFY2(result.err.contains("Deleted 1 of 2 file(s)."), qPrintable(result.describe()));
    QVERIFY2(result.err.contains("file-nope: No such File object: file-nope"), qPrintable(result.describe()));
    // With --json the failures are data too.
    QCOMPARE(result.outLines().size(), 1);
    const QJsonObject failure = QJsonDocument::fromJson(result.outLines().constFirst().toUtf8()).object();
    QCOMPARE(failure.value("id").toString(), QStringLiteral("file-nope"));
    // The default of true makes a missing "deleted" field fail this check.
    QCOMPARE(failure.value("deleted").toBool(true), false);
}

void CliFilesTest::delete_dryRunDeletesNothing()
{
    Setup s(smallAccount());
    QVERIFY2(s.server.isRunning(), qPrintable(s.server.errorString()));
    QVERIFY(s.stored);

    // The input holds a blank line and a repeated file-a1. The dry run prints each id once, in
    // first-seen order, and skips the blank line.
    const CliRunner::Result result = s.cli.run({"files", "delete", "--dry-run", "-"}, "file-a1\n\nfile-u2\nfile-a1\n");
    QVERIFY2(result.exitCode == 0, qPrintable(result.describe()));
    QCOMPARE(result.outLines(), (QStringList{"file-a1", "file-u2"}));
    // All six files remain, and the loop below shows that no DELETE was sent.
    QCOMPARE(accountFileIds(s.server).size(), 6);
    for (const TestServer::Request &request : s.server.requests())
        QVERIFY2(request.method != QLatin1String("DELETE"), qPrintable(request.path));
}

void CliFilesTest::delete_refusesBadIdInput_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<QString>("message");

    // Each row is a usage error with status 2: a space inside an id, a JSON line whose id is not a
    // string, and "-" mixed with ids given as arguments. No file is deleted.
    QTest::newRow("blank inside an id") << QStringList{"-"} << QByteArray("file-a1 file-a2\n") << "Not an id";
    QTest::newRow("JSON line without id") << QStringList{"-"} << QByteArray("{\"name\":\"x\"}\n") << "without a string";
    QTest::newRow("dash among ids") << QStringList{"file-a1", "-"} << QByteArray() << "cannot be mixed";
}

void CliFilesTest::delete_refusesBadIdInput()
{
    QFETCH(QStringList, arguments);
    QFETCH(QByteArray, input);
    QFETCH(QString, message);
    Setup s(smallAccount());
    QVERIFY2(s.server.isRunning(), qPrintable(s.server.errorString()));
    QVERIFY(s.stored);

    const CliRunner::Result result = s.cli.run(QStringList{"files", "delete"} + arguments, input);
    QVERIFY2(result.exitCode == 2, qPrintable(result.describe()));
    QVERIFY2(result.err.contains(message.toUtf8()), qPrintable(result.describe()));
    QCOMPARE(accountFileIds(s.server).size(), 6);
}

void CliFilesTest::delete_onATerminal_asksFirst_data()
{
    QTest::addColumn<QString>("options");
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<bool>("asked");
    QTest::addColumn<bool>("deleted");

    QTest::newRow("no") << QString() << QByteArray("n\n") << true << false;
    // An empty answer counts as no.
    QTest::newRow("no by default") << QString() << QByteArray("\n") << true << false;
    QTest::newRow("yes") << QString() << QByteArray("y\n") << true << true;
    // --yes skips the prompt, so nothing is typed in.
    QTest::newRow("--yes asks nothing") << QStringLiteral("--yes") << QByteArray() << false << true;
}

void CliFilesTest::delete_onATerminal_asksFirst()
{
    QFETCH(QString, options);
    QFETCH(QByteArray, answer);
    QFETCH(bool, asked);
    QFETCH(bool, deleted);
    // Skips instead of failing when the script tool is absent, since without a terminal the prompt
    // could not be exercised.
    if (QStandardPaths::findExecutable(QStringLiteral("script")).isEmpty())
        QSKIP("util-linux 'script' is needed to give the tool a terminal");
    Setup s(smallAccount());
    QVERIFY2(s.server.isRunning(), qPrintable(s.server.errorString()));
    QVERIFY(s.stored);

    // 'script' runs the tool on a pseudo-terminal and types the answer into it.
    const CliRunner::Result result =
        s.cli.runShell(QStringLiteral("printf '%1' | script -qec '\"$CLI\" files delete file-a1 %2' /dev/null")
                           .arg(QString::fromLatin1(answer.replace("\n", "\\n")), options));
    // Declining still exits 0.
    QVERIFY2(result.exitCode == 0, qPrintable(result.describe()));
    // The prompt appears on stdout, as the terminal captured by script, and it names the profile.
    QCOMPARE(result.out.contains("Delete 1 file(s) from profile 'Main'? [y/N]"), asked);
    QCOMPARE(!accountFileIds(s.server).contains(QStringLiteral("file-a1")), deleted);
}

// Runs the tests under a QCoreApplication. The .moc include is needed because the Q_OBJECT class
// is declared in this .cpp.
QTEST_GUILESS_MAIN(CliFilesTest)
#include "files.moc"
