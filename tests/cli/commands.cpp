// The command line of quenfold-cli: help at every level, usage errors with status 2, the profiles
// of the window's store (never their keys), and a quiet log unless asked for.

#include "CliRunner.h"
#include "ClosedPort.h"
#include "ProfileTestEnvironment.h"
#include "TestServer.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

namespace {

// Used as a profile key. It contains "secret", so output can be searched for that word to show
// that no key is ever printed.
const QString kKey = QStringLiteral("sk-cli-commands-secret");

} // namespace

// Each test runs the executable at QUENFOLD_CLI_PATH through CliRunner against a
// ProfileTestEnvironment, and checks the exit code, standard output and standard error.
class CliCommandsTest final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Each _data slot fills a table, and QtTest runs the matching slot once per row.
    void arguments_giveHelpOrUsageStatus_data();
    void arguments_giveHelpOrUsageStatus();
    void profiles_listsTheStoredProfilesWithoutKeys();
    void profileOption_choosesByNameOrIdAndRefusesUnknown_data();
    void profileOption_choosesByNameOrIdAndRefusesUnknown();
    void noProfiles_isAConfigurationError();
    void log_isQuietUnlessVerbose();
    void closedPort_failsWithAMessage();
};

// Status 0 rows are help or version. Status 2 rows are usage errors. The expected text is a
// fragment that must appear, not the whole output.
void CliCommandsTest::arguments_giveHelpOrUsageStatus_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("status");
    // Text expected on standard output (status 0) or standard error (otherwise).
    QTest::addColumn<QString>("expected");

    QTest::newRow("tool help") << QStringList{"--help"} << 0 << "files delete ID...|-";
    QTest::newRow("group help") << QStringList{"files", "--help"} << 0 << "files upload PATH...";
    QTest::newRow("command help") << QStringList{"files", "delete", "-h"} << 0 << "--dry-run";
    // Help is recognised even after a positional argument such as the store id.
    QTest::newRow("command help after an argument")
        << QStringList{"stores", "files", "vs_1", "--help"} << 0 << "--status S";
    // Only the prefix is checked, so any version text beginning "quenfold-cli 1." passes.
    QTest::newRow("version") << QStringList{"--version"} << 0 << "quenfold-cli 1.";
    QTest::newRow("no command") << QStringList{} << 2 << "No command given.";
    QTest::newRow("unknown command") << QStringList{"frobnicate"} << 2 << "Unknown command 'frobnicate'";
    QTest::newRow("unknown subcommand") << QStringList{"files", "shred"} << 2 << "Unknown command 'files shred'";
    QTest::newRow("group without command") << QStringList{"stores"} << 2 << "'stores' needs a command";
    QTest::newRow("bad option") << QStringList{"files", "list", "--bogus"} << 2 << "bogus";
    // An option given with no value is a usage error, and the message names that option.
    QTest::newRow("option without value") << QStringList{"files", "list", "--purpose"} << 2 << "purpose";
    QTest::newRow("missing argument") << QStringList{"stores", "files"} << 2 << "Usage: stores files ID";
    QTest::newRow("extra argument") << QStringList{"files", "list", "extra"} << 2 << "takes no arguments";
}

// The environment holds no profiles. Rows such as "files list --bogus" still get their usage
// message, so argument errors are reported before the missing-profile error that
// noProfiles_isAConfigurationError expects.
void CliCommandsTest::arguments_giveHelpOrUsageStatus()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, status);
    QFETCH(QString, expected);
    ProfileTestEnvironment env;
    const CliRunner cli(QStringLiteral(QUENFOLD_CLI_PATH), env);

    const CliRunner::Result result = cli.run(arguments);
    QVERIFY2(result.exitCode == status, qPrintable(result.describe()));
    // The stream to search is chosen by status: stdout for 0, stderr otherwise.
    const QByteArray text = status == 0 ? result.out : result.err;
    QVERIFY2(text.contains(expected.toUtf8()), qPrintable(result.describe()));
    // Help goes to standard output only, problems to standard error only.
    QVERIFY2((status == 0 ? result.err : result.out).isEmpty(), qPrintable(result.describe()));
}

void CliCommandsTest::profiles_listsTheStoredProfilesWithoutKeys()
{
    ProfileTestEnvironment env;
    // The trailing slash is given on purpose. The listing shows the base URL without it, as
    // checked for "Work" below.
    const ApiProfile work = ApiProfile::create(QStringLiteral("Work"), kKey, QStringLiteral("http://127.0.0.1:9/"));
    // The empty base URL here is listed as the default service address.
    const ApiProfile home = ApiProfile::create(QStringLiteral("Home"), QStringLiteral("sk-home-secret"), QString());
    // home.id is stored as the selected profile, so only the second entry is marked as selected.
    QVERIFY(CliRunner::storeProfiles(env, {work, home}, home.id));
    const CliRunner cli(QStringLiteral(QUENFOLD_CLI_PATH), env);

    // --json comes before the command. The output is one JSON object per line, in the order the
    // profiles were stored.
    const CliRunner::Result json = cli.run({QStringLiteral("--json"), QStringLiteral("profiles")});
    QVERIFY2(json.exitCode == 0, qPrintable(json.describe()));
    const QStringList lines = json.outLines();
    QCOMPARE(lines.size(), 2);
    const QJsonObject first = QJsonDocument::fromJson(lines.at(0).toUtf8()).object();
    const QJsonObject second = QJsonDocument::fromJson(lines.at(1).toUtf8()).object();
    QCOMPARE(first.value("id").toString(), uuidText(work.id));
    QCOMPARE(first.value("name").toString(), QStringLiteral("Work"));
    QCOMPARE(first.value("base_url").toString(), QStringLiteral("http://127.0.0.1:9"));
    QCOMPARE(first.value("selected").toBool(), false);
    QCOMPARE(second.value("name").toString(), QStringLiteral("Home"));
    QCOMPARE(second.value("base_url").toString(), QStringLiteral("https://api.openai.com"));
    QCOMPARE(second.value("selected").toBool(), true);

    const CliRunner::Result plain = cli.run({QStringLiteral("profiles")});
    QVERIFY2(plain.exitCode == 0, qPrintable(plain.describe()));
    QCOMPARE(plain.outLines().at(1), uuidText(home.id) + QStringLiteral("\tHome\thttps://api.openai.com\t*"));
    // Both stored keys contain "secret", so this one search covers each key on both streams.
    for (const CliRunner::Result &result : {json, plain}) {
        QVERIFY(!result.out.contains("secret"));
        QVERIFY(!result.err.contains("secret"));
    }
}

void CliCommandsTest::profileOption_choosesByNameOrIdAndRefusesUnknown_data()
{
    QTest::addColumn<QString>("choice");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("expectedKeyOrMessage");

    // An empty choice means no --profile option. The selected profile, beta, is used, so its key
    // sk-b is expected.
    QTest::newRow("selected by default") << QString() << 0 << "sk-b";
    QTest::newRow("by name") << "Alpha" << 0 << "sk-a";
    // The row name is a placeholder. The test method puts uuidText(alpha.id) in lower case in its
    // place.
    QTest::newRow("by id") << "id-of-alpha" << 0 << "sk-a";
    QTest::newRow("unknown name") << "Nobody" << 2 << "No profile named 'Nobody'";
    // Two profiles share the name Twin, so the name is refused as ambiguous instead of picking
    // one.
    QTest::newRow("ambiguous name") << "Twin" << 2 << "are named 'Twin'";
    // The profile exists but its key is empty. This is a usage-status error, and no request is
    // sent.
    QTest::newRow("profile without key") << "Keyless" << 2 << "has no API key";
}

void CliCommandsTest::profileOption_choosesByNameOrIdAndRefusesUnknown()
{
    QFETCH(QString, choice);
    QFETCH(int, status);
    QFETCH(QString, expectedKeyOrMessage);
    // The server accepts both keys, so the Authorization header of the one request shows which
    // profile was used.
    TestServer server(QJsonObject{{"keys", QJsonArray{"sk-a", "sk-b"}}});
    QVERIFY2(server.isRunning(), qPrintable(server.errorString()));
    ProfileTestEnvironment env;
    const ApiProfile alpha = ApiProfile::create(QStringLiteral("Alpha"), QStringLiteral("sk-a"), server.baseUrlText());
    const ApiProfile beta = ApiProfile::create(QStringLiteral("Beta"), QStringLiteral("sk-b"), server.baseUrlText());
    const ApiProfile twin1 = ApiProfile::create(QStringLiteral("Twin"), QStringLiteral("sk-a"), server.baseUrlText());
    const ApiProfile twin2 = ApiProfile::create(QStringLiteral("Twin"), QStringLiteral("sk-b"), server.baseUrlText());
    const ApiProfile keyless = ApiProfile::create(QStringLiteral("Keyless"), QString(), server.baseUrlText());
    QVERIFY(CliRunner::storeProfiles(env, {alpha, beta, twin1, twin2, keyless}, beta.id));
    const CliRunner cli(QStringLiteral(QUENFOLD_CLI_PATH), env);

    QStringList arguments;
    if (!choice.isEmpty())
        arguments << QStringLiteral("--profile")
                  << (choice == QLatin1String("id-of-alpha") ? uuidText(alpha.id).toLower() : choice);
    arguments << QStringLiteral("stores") << QStringLiteral("list");
    const CliRunner::Result result = cli.run(arguments);
    QVERIFY2(result.exitCode == status, qPrintable(result.describe()));
    if (status != 0) {
        QVERIFY2(result.err.contains(expectedKeyOrMessage.toUtf8()), qPrintable(result.describe()));
        return;
    }
    const QList<TestServer::Request> sent = server.requests();
    // A success must send exactly one request, the store listing.
    QCOMPARE(sent.size(), 1);
    QCOMPARE(sent.constFirst().header("Authorization"), "Bearer " + expectedKeyOrMessage.toUtf8());
    // Choosing a profile for one run leaves the window's selection as it was.
    QCOMPARE(env.secret(QStringLiteral("selectedProfileId")).data, uuidText(beta.id).toUtf8());
}

// With an empty environment, both the profile listing and a network command end with status 2. The
// message goes to stderr, and nothing goes to stdout.
void CliCommandsTest::noProfiles_isAConfigurationError()
{
    ProfileTestEnvironment env;
    const CliRunner cli(QStringLiteral(QUENFOLD_CLI_PATH), env);
    for (const QStringList &arguments : {QStringList{"profiles"}, QStringList{"files", "list"}}) {
        const CliRunner::Result result = cli.run(arguments);
        QVERIFY2(result.exitCode == 2, qPrintable(result.describe()));
        QVERIFY2(result.err.contains("No profiles"), qPrintable(result.describe()));
        QVERIFY(result.out.isEmpty());
    }
}

void CliCommandsTest::log_isQuietUnlessVerbose()
{
    // The server generates three files for the account, so the listing prints three lines.
    TestServer server(
        QJsonObject{{"accounts", QJsonArray{QJsonObject{{"key", kKey}, {"generate", QJsonObject{{"files", 3}}}}}}});
    QVERIFY2(server.isRunning(), qPrintable(server.errorString()));
    ProfileTestEnvironment env;
    const ApiProfile profile = ApiProfile::create(QStringLiteral("Main"), kKey, server.baseUrlText());
    QVERIFY(CliRunner::storeProfiles(env, {profile}, profile.id));
    const CliRunner cli(QStringLiteral(QUENFOLD_CLI_PATH), env);

    const CliRunner::Result quiet = cli.run({QStringLiteral("files"), QStringLiteral("list")});
    QVERIFY2(quiet.exitCode == 0, qPrintable(quiet.describe()));
    QCOMPARE(quiet.outLines().size(), 3);
    QVERIFY2(quiet.err.isEmpty(), qPrintable(quiet.describe()));

    const CliRunner::Result verbose =
        cli.run({QStringLiteral("files"), QStringLiteral("list"), QStringLiteral("--verbose")});
    QVERIFY2(verbose.exitCode == 0, qPrintable(verbose.describe()));
    // --verbose changes only stderr. Stdout must match the quiet run byte for byte.
    QCOMPARE(verbose.out, quiet.out);
    QVERIFY2(verbose.err.contains("DEBUG: "), qPrintable(verbose.describe()));
    QVERIFY(!verbose.out.contains("DEBUG"));
    // Even verbose debug lines must not contain the key.
    QVERIFY(!verbose.err.contains(kKey.toUtf8()));
}

// Network failure gives status 1, which is distinct from the usage and configuration status 2.
void CliCommandsTest::closedPort_failsWithAMessage()
{
    const ClosedPort closed;
    const quint16 port = closed.port();
    // A port of 0 means ClosedPort found none, and the test would not reach a closed port.
    QVERIFY(port != 0);
    ProfileTestEnvironment env;
    const ApiProfile profile =
        ApiProfile::create(QStringLiteral("Gone"), kKey, QStringLiteral("http://127.0.0.1:%1").arg(port));
    QVERIFY(CliRunner::storeProfiles(env, {profile}, profile.id));
    const CliRunner cli(QStringLiteral(QUENFOLD_CLI_PATH), env);

    const CliRunner::Result list = cli.run({QStringLiteral("files"), QStringLiteral("list")});
    QVERIFY2(list.exitCode == 1, qPrintable(list.describe()));
    QVERIFY2(list.err.contains("Could not list the files"), qPrintable(list.describe()));
    QVERIFY(list.out.isEmpty());

    const CliRunner::Result remove =
        cli.run({QStringLiteral("files"), QStringLiteral("delete"), QStringLiteral("file-a")});
    QVERIFY2(remove.exitCode == 1, qPrintable(remove.describe()));
    // Each failed delete is reported on stderr, prefixed with its id.
    QVERIFY2(remove.err.contains("file-a: "), qPrintable(remove.describe()));
}

// Runs the tests under a QCoreApplication. The .moc include is needed because the Q_OBJECT class
// is declared in this .cpp.
QTEST_GUILESS_MAIN(CliCommandsTest)
#include "commands.moc"
