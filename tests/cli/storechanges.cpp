// quenfold-cli's store changes and store search against the test server, checked in the server's
// own state.

#include "CliAccount.h"
#include "CliRunner.h"
#include "ProfileTestEnvironment.h"
#include "TestServer.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

namespace {

// The account key that seed() registers, that Setup hands to CliAccount, and that every
// server-state lookup below reads back.
const QString kKey = QStringLiteral("sk-cli-store-changes");

// The filename is the id plus ".txt", so "file-1" becomes "file-1.txt", which the search test
// expects in its tab-separated output. The content is the text that search runs against.
QJsonObject fileOf(const QString &id, const QString &content)
{
    return QJsonObject{{"id", id}, {"filename", id + ".txt"}, {"purpose", "assistants"}, {"content", content}};
}

// vs_main holds file-1 and file-2, vs_other holds file-2; file-3 is in no store.
QJsonObject seed()
{
    // file-1 mentions "apples" twice, file-2 once and file-3 never. The search test's expected
    // order relies on these counts.
    const QJsonArray files{fileOf("file-1", "apples and pears\n\napples again"), fileOf("file-2", "one apples here"),
                           fileOf("file-3", "nothing to see")};
    // file-2 sits in both stores, which is why deleting vs_main with its files still leaves
    // file-2.
    const QJsonArray stores{
        QJsonObject{{"id", "vs_main"},
                    {"name", "Main"},
                    {"files", QJsonArray{QJsonObject{{"file_id", "file-1"}, {"status", "completed"}},
                                         QJsonObject{{"file_id", "file-2"}, {"status", "completed"}}}}},
        QJsonObject{{"id", "vs_other"},
                    {"name", "Other"},
                    {"files", QJsonArray{QJsonObject{{"file_id", "file-2"}, {"status", "completed"}}}}}};
    return QJsonObject{
        {"accounts", QJsonArray{QJsonObject{{"key", kKey}, {"files", files}, {"vector_stores", stores}}}}};
}

// Scans the account's current stores in the server's state. It returns an empty object when no id
// matches, so a name read from it compares as an empty string.
QJsonObject storeOf(TestServer &server, const QString &storeId)
{
    for (const QJsonValue &value : server.accountState(kKey).value("vector_stores").toArray()) {
        if (value.toObject().value("id").toString() == storeId)
            return value.toObject();
    }
    return {};
}

// Sorted, so comparisons do not depend on the order the server keeps stores in.
QStringList storeIds(TestServer &server)
{
    QStringList ids;
    for (const QJsonValue &value : server.accountState(kKey).value("vector_stores").toArray())
        ids.append(value.toObject().value("id").toString());
    ids.sort();
    return ids;
}

QStringList fileIds(TestServer &server)
{
    QStringList ids;
    for (const QJsonValue &value : server.accountState(kKey).value("files").toArray())
        ids.append(value.toObject().value("id").toString());
    ids.sort();
    return ids;
}

// Reads each store entry's "id" and sorts the result, so the expected list is written in sorted
// order.
QStringList storeFileIds(const QJsonObject &store)
{
    QStringList ids;
    for (const QJsonValue &value : store.value("files").toArray())
        ids.append(value.toObject().value("id").toString());
    ids.sort();
    return ids;
}

// Each test builds its own Setup from seed(), and checks that the server is running and the
// profile was stored before running any command.
struct Setup final : CliAccount
{
    Setup() : CliAccount(QStringLiteral(QUENFOLD_CLI_PATH), seed(), kKey) {}
};

} // namespace

class CliStoreChangesTest final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void create_makesTheStoreWithItsFiles();
    void rename_changesTheName();
    void delete_removesTheStoreAndWhatWasAsked_data();
    void delete_removesTheStoreAndWhatWasAsked();
    void search_printsTheHitsBestFirst();
    void search_refusesABadMax();
};

void CliStoreChangesTest::create_makesTheStoreWithItsFiles()
{
    Setup s;
    QVERIFY2(s.server.isRunning(), qPrintable(s.server.errorString()));
    QVERIFY(s.stored);

    // file-3 starts in no store, so a new store that holds it shows that files outside any store
    // can be attached.
    const CliRunner::Result result =
        s.cli.run({"stores", "create", "Team docs", "--file", "file-1", "--file", "file-3", "--json"});
    QVERIFY2(result.exitCode == 0, qPrintable(result.describe()));
    // --json prints exactly one line, the new store as an object.
    QCOMPARE(result.outLines().size(), 1);
    const QJsonObject line = QJsonDocument::fromJson(result.outLines().constFirst().toUtf8()).object();
    QCOMPARE(line.value("name").toString(), QStringLiteral("Team docs"));
    // Looks up the id the CLI printed in the server's state, checking that the printed id is the
    // one the server made.
    const QJsonObject created = storeOf(s.server, line.value("id").toString());
    QCOMPARE(created.value("name").toString(), QStringLiteral("Team docs"));
    QCOMPARE(storeFileIds(created), (QStringList{"file-1", "file-3"}));
}

void CliStoreChangesTest::rename_changesTheName()
{
    Setup s;
    QVERIFY2(s.server.isRunning(), qPrintable(s.server.errorString()));
    QVERIFY(s.stored);

    const CliRunner::Result result = s.cli.run({"stores", "rename", "vs_main", "Renamed"});
    QVERIFY2(result.exitCode == 0, qPrintable(result.describe()));
    QCOMPARE(storeOf(s.server, "vs_main").value("name").toString(), QStringLiteral("Renamed"));
    // Plain output is tab-separated, starting with the id and then the new name.
    QVERIFY2(result.out.startsWith("vs_main\tRenamed\t"), qPrintable(result.describe()));

    // An unknown store exits with 1 and names the id on standard error.
    const CliRunner::Result unknown = s.cli.run({"stores", "rename", "vs_missing", "Renamed"});
    QVERIFY2(unknown.exitCode == 1, qPrintable(unknown.describe()));
    QVERIFY2(unknown.err.contains("vs_missing"), qPrintable(unknown.describe()));
}

void CliStoreChangesTest::delete_removesTheStoreAndWhatWasAsked_data()
{
    QTest::addColumn<bool>("withFiles");
    QTest::addColumn<QStringList>("filesLeft");

    // Without --with-files the store goes but all three files stay.
    QTest::newRow("the store only") << false << QStringList{"file-1", "file-2", "file-3"};
    // file-2 stays: the other store still holds it.
    QTest::newRow("with its files") << true << QStringList{"file-2", "file-3"};
}

void CliStoreChangesTest::delete_removesTheStoreAndWhatWasAsked()
{
    QFETCH(bool, withFiles);
    QFETCH(QStringList, filesLeft);
    Setup s;
    QVERIFY2(s.server.isRunning(), qPrintable(s.server.errorString()));
    QVERIFY(s.stored);

    // --with-files is added only for the second data row.
    QStringList arguments{"stores", "delete", "vs_main"};
    if (withFiles)
        arguments.append("--with-files");
    const CliRunner::Result result = s.cli.run(arguments);
    QVERIFY2(result.exitCode == 0, qPrintable(result.describe()));
    // In both rows only vs_other remains.
    QCOMPARE(storeIds(s.server), QStringList{"vs_other"});
    QCOMPARE(fileIds(s.server), filesLeft);
    // The confirmation goes to standard error, not standard output.
    QVERIFY2(result.err.contains("Deleted vector store vs_main."), qPrintable(result.describe()));
}

void CliStoreChangesTest::search_printsTheHitsBestFirst()
{
    Setup s;
    QVERIFY2(s.server.isRunning(), qPrintable(s.server.errorString()));
    QVERIFY(s.stored);

    // With --json each hit is one JSON object per line, and its file_id gives the order.
    const CliRunner::Result result = s.cli.run({"stores", "search", "vs_main", "apples", "--json"});
    QVERIFY2(result.exitCode == 0, qPrintable(result.describe()));
    QStringList found;
    for (const QString &line : result.outLines())
        found.append(QJsonDocument::fromJson(line.toUtf8()).object().value("file_id").toString());
    // Two mentions score higher than one.
    QCOMPARE(found, (QStringList{"file-1", "file-2"}));

    // --max 1 keeps only the best hit. The plain line is the id, the filename and the score with
    // three decimals.
    const CliRunner::Result one = s.cli.run({"stores", "search", "vs_main", "apples", "--max", "1"});
    QVERIFY2(one.exitCode == 0, qPrintable(one.describe()));
    QCOMPARE(one.outLines().size(), 1);
    QVERIFY2(one.out.startsWith("file-1\tfile-1.txt\t0.667\t"), qPrintable(one.describe()));
}

void CliStoreChangesTest::search_refusesABadMax()
{
    Setup s;
    QVERIFY2(s.server.isRunning(), qPrintable(s.server.errorString()));
    QVERIFY(s.stored);

    // These are values just below and just above the accepted range, plus one that is not a
    // number. Each one exits with 2.
    for (const QString &max : {QStringLiteral("0"), QStringLiteral("51"), QStringLiteral("many")}) {
        const CliRunner::Result result = s.cli.run({"stores", "search", "vs_main", "apples", "--max", max});
        QVERIFY2(result.exitCode == 2, qPrintable(result.describe()));
    }
    // No request path ends in /search, so a bad --max is refused before anything is sent.
    for (const TestServer::Request &request : s.server.requests())
        QVERIFY2(!request.path.endsWith(QLatin1String("/search")), qPrintable(request.path));
}

// Runs without a GUI. The .moc include is needed because Q_OBJECT is declared in this .cpp.
QTEST_GUILESS_MAIN(CliStoreChangesTest)
#include "storechanges.moc"
