/*
 * Exercises the stores under the profile data: a secret store keyed by a service name with an
 * optional timeout, a settings file read as optional strings, and the profile store's backup text.
 * Each secret test takes a fresh ProfileTestEnvironment and writes through its store, and some
 * build a second KeychainSecretStore on the same service name to see what reached the service. A
 * zero timeout puts a store into a lasting unavailable state in which reads report Unavailable and
 * writes fail. Background writes are checked to keep call order with direct calls.
 */
#include "ProfileTestEnvironment.h"
#include "platform/KeychainSecretStore.h"
#include "platform/SettingsStore.h"
#include "viewmodel/ProfileStore.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QUuid>

// The platform adapters under the profile store: the secret store against the session's real
// Secret Service, the settings file, and the keyless backup form.
class ProfilesSecretStoreTest final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void setThenGet_returnsTheBytes();
    void get_missingItem_isAbsentAndStoreStaysAvailable();
    void remove_deletesAndMissingItemCountsAsRemoved();
    void serviceNames_keepItemsApart();
    void timeOut_makesStoreUnavailableForTheSession();
    void backgroundWrite_isSeenByEveryLaterCall();
    void backgroundWrite_timeOut_isNoticedByTheNextCall();
    void settings_roundTripThroughTheFile();
    void settings_nonStringValue_isAbsent();
    void backupText_blanksEveryKey();
    void decodeBackupText_isStrict_data();
    void decodeBackupText_isStrict();
};

void ProfilesSecretStoreTest::setThenGet_returnsTheBytes()
{
    ProfileTestEnvironment env;
    // The data holds a NUL and 0xff; the explicit length keeps every byte past the NUL, so the
    // round trip shows raw bytes survive, not just text.
    const QByteArray data("[{\"k\":\"v\"}]\x00\xff tail", 17);
    // The accessibility argument can be left out, as the overwrite below does.
    QVERIFY(env.secrets().set(QStringLiteral("apiProfiles"), data, SecretStore::Accessibility::AfterFirstUnlock));
    const SecretStore::ReadResult read = env.secrets().get(QStringLiteral("apiProfiles"));
    QCOMPARE(read.status, SecretStore::ReadStatus::Found);
    QCOMPARE(read.data, data);

    // Overwriting replaces the item.
    QVERIFY(env.secrets().set(QStringLiteral("apiProfiles"), QByteArrayLiteral("second")));
    QCOMPARE(env.secrets().get(QStringLiteral("apiProfiles")).data, QByteArrayLiteral("second"));
}

void ProfilesSecretStoreTest::get_missingItem_isAbsentAndStoreStaysAvailable()
{
    ProfileTestEnvironment env;
    const SecretStore::ReadResult read = env.secrets().get(QStringLiteral("selectedProfileId"));
    QCOMPARE(read.status, SecretStore::ReadStatus::Absent);
    // A missing item is an ordinary answer: the store stays available, unlike after a timeout.
    QVERIFY(read.data.isEmpty());
    QVERIFY(env.secrets().isAvailable());
}

void ProfilesSecretStoreTest::remove_deletesAndMissingItemCountsAsRemoved()
{
    ProfileTestEnvironment env;
    QVERIFY(env.secrets().set(QStringLiteral("apiKey"), QByteArrayLiteral("legacy")));
    QVERIFY(env.secrets().remove(QStringLiteral("apiKey")));
    QCOMPARE(env.secrets().get(QStringLiteral("apiKey")).status, SecretStore::ReadStatus::Absent);
    // Removing an item that is already gone still reports success.
    QVERIFY(env.secrets().remove(QStringLiteral("apiKey")));
    QVERIFY(env.secrets().isAvailable());
}

void ProfilesSecretStoreTest::serviceNames_keepItemsApart()
{
    // Each environment supplies its own service name; the checks below show one key holding
    // different data under each.
    ProfileTestEnvironment first;
    ProfileTestEnvironment second;
    QVERIFY(first.secrets().set(QStringLiteral("apiProfiles"), QByteArrayLiteral("first")));
    QCOMPARE(second.secrets().get(QStringLiteral("apiProfiles")).status, SecretStore::ReadStatus::Absent);
    QVERIFY(second.secrets().set(QStringLiteral("apiProfiles"), QByteArrayLiteral("second")));
    QCOMPARE(first.secrets().get(QStringLiteral("apiProfiles")).data, QByteArrayLiteral("first"));

    // A second store object under the same name sees the same items.
    KeychainSecretStore again(first.serviceName());
    QCOMPARE(again.get(QStringLiteral("apiProfiles")).data, QByteArrayLiteral("first"));
}

void ProfilesSecretStoreTest::timeOut_makesStoreUnavailableForTheSession()
{
    ProfileTestEnvironment env;
    QVERIFY(env.secrets().set(QStringLiteral("apiProfiles"), QByteArrayLiteral("kept")));

    // No time at all to answer: the first call gives up, and from then on the store answers
    // "unavailable" without asking the service again.
    KeychainSecretStore impatient(env.serviceName(), 0);
    QCOMPARE(impatient.get(QStringLiteral("apiProfiles")).status, SecretStore::ReadStatus::Unavailable);
    QVERIFY(!impatient.isAvailable());
    // Writes and removals in this state report failure.
    QVERIFY(!impatient.set(QStringLiteral("apiProfiles"), QByteArrayLiteral("overwritten")));
    QVERIFY(!impatient.remove(QStringLiteral("apiProfiles")));
    QCOMPARE(impatient.get(QStringLiteral("apiProfiles")).status, SecretStore::ReadStatus::Unavailable);

    // The failed writes never reached the service.
    QCOMPARE(env.secrets().get(QStringLiteral("apiProfiles")).data, QByteArrayLiteral("kept"));
}

void ProfilesSecretStoreTest::backgroundWrite_isSeenByEveryLaterCall()
{
    ProfileTestEnvironment env;
    KeychainSecretStore store(env.serviceName());
    store.setInBackground(QStringLiteral("selectedProfileId"), QByteArrayLiteral("first"));
    // Another store object of the process asks after the write and sees it.
    KeychainSecretStore other(env.serviceName());
    QCOMPARE(other.get(QStringLiteral("selectedProfileId")).data, QByteArrayLiteral("first"));

    // Writes and a removal keep their order whichever way they were made.
    store.setInBackground(QStringLiteral("selectedProfileId"), QByteArrayLiteral("second"));
    // Had the removal run before the earlier background write, the item would still hold "second"
    // and the read below would not be Absent.
    QVERIFY(store.remove(QStringLiteral("selectedProfileId")));
    QCOMPARE(other.get(QStringLiteral("selectedProfileId")).status, SecretStore::ReadStatus::Absent);
    QVERIFY(store.set(QStringLiteral("selectedProfileId"), QByteArrayLiteral("third")));
    store.setInBackground(QStringLiteral("selectedProfileId"), QByteArrayLiteral("fourth"));
    // The calls went background "second", removal, direct "third", background "fourth"; the read
    // returns the value of the last call made.
    QCOMPARE(store.get(QStringLiteral("selectedProfileId")).data, QByteArrayLiteral("fourth"));

    // A store destroyed with a write still running lets it finish first.
    {
        KeychainSecretStore leaving(env.serviceName());
        leaving.setInBackground(QStringLiteral("apiProfiles"), QByteArrayLiteral("last words"));
    }
    // The value written by the store that went out of scope is readable here, so its destruction
    // waited for the write.
    QCOMPARE(other.get(QStringLiteral("apiProfiles")).data, QByteArrayLiteral("last words"));
    QVERIFY(store.isAvailable());
}

void ProfilesSecretStoreTest::backgroundWrite_timeOut_isNoticedByTheNextCall()
{
    ProfileTestEnvironment env;
    QVERIFY(env.secrets().set(QStringLiteral("apiProfiles"), QByteArrayLiteral("kept")));

    // The write that could not be confirmed in time makes the store unavailable, exactly as a
    // waited-for write would, and every later call fails at once.
    KeychainSecretStore impatient(env.serviceName(), 0);
    // By the time setInBackground returns, the unconfirmed write has already left the store
    // unavailable.
    impatient.setInBackground(QStringLiteral("selectedProfileId"), QByteArrayLiteral("late"));
    QVERIFY(!impatient.isAvailable());
    QCOMPARE(impatient.get(QStringLiteral("apiProfiles")).status, SecretStore::ReadStatus::Unavailable);
    QVERIFY(!impatient.set(QStringLiteral("apiProfiles"), QByteArrayLiteral("overwritten")));
    impatient.setInBackground(QStringLiteral("apiProfiles"), QByteArrayLiteral("overwritten too"));
    // Neither the failed set nor the later background write changed the item, as the environment's
    // own store shows.
    QCOMPARE(env.secrets().get(QStringLiteral("apiProfiles")).data, QByteArrayLiteral("kept"));
}

void ProfilesSecretStoreTest::settings_roundTripThroughTheFile()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("settings.ini"));
    {
        SettingsStore settings(path);
        // Nothing has been written yet, so string gives nullopt rather than an empty string.
        QCOMPARE(settings.string(QStringLiteral("app.vestrova.userDefaultsSelectedProfile")), std::nullopt);
        // The value holds '=', '/' and '+' to show that they survive the file format unchanged.
        settings.setString(QStringLiteral("app.vestrova.userDefaultsSelectedProfile"), QStringLiteral("a=b/c+d"));
        // sync writes the file before the store leaves scope; the new object below reads the value
        // only through the file.
        settings.sync();
        QCOMPARE(settings.fileName(), path);
    }
    SettingsStore reread(path);
    QCOMPARE(reread.string(QStringLiteral("app.vestrova.userDefaultsSelectedProfile")), QStringLiteral("a=b/c+d"));
}

void ProfilesSecretStoreTest::settings_nonStringValue_isAbsent()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("settings.ini"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // The unquoted comma makes the INI reader take the value as a list of two strings, which
    // string reports as absent rather than joining.
    file.write("[General]\napp.vestrova.userDefaultsProfiles=one, two\n");
    file.close();
    const SettingsStore settings(path);
    QCOMPARE(settings.string(QStringLiteral("app.vestrova.userDefaultsProfiles")), std::nullopt);
}

void ProfilesSecretStoreTest::backupText_blanksEveryKey()
{
    const QList<ApiProfile> profiles{
        ApiProfile::create(QStringLiteral("Work"), QStringLiteral("sk-work-123"), QStringLiteral("http://127.0.0.1:9")),
        ApiProfile::create(QStringLiteral("Home"), QStringLiteral("sk-home-456"), {})};
    const QString text = ProfileStore::backupText(profiles);
    // The backup text is decoded back to bytes so that neither key can appear anywhere in them.
    const std::optional<QByteArray> bytes = ProfileStore::decodeBackupText(text);
    QVERIFY(bytes);
    QVERIFY(!bytes->contains("sk-work-123"));
    QVERIFY(!bytes->contains("sk-home-456"));
    // The restored profiles keep their order, id, name and base URL, each with an empty key.
    const auto restored = profilesFromJson(*bytes);
    QVERIFY(restored);
    QCOMPARE(restored->size(), 2);
    for (int i = 0; i < 2; ++i) {
        QCOMPARE(restored->at(i).id, profiles.at(i).id);
        QCOMPARE(restored->at(i).name, profiles.at(i).name);
        QCOMPARE(restored->at(i).baseUrl, profiles.at(i).baseUrl);
        QCOMPARE(restored->at(i).apiKey, QString());
    }
}

void ProfilesSecretStoreTest::decodeBackupText_isStrict_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<QByteArray>("bytes");

    // Only the standard base64 alphabet with its padding and no whitespace is accepted; empty text
    // is valid and gives empty bytes.
    QTest::newRow("padded") << QStringLiteral("W10=") << true << QByteArrayLiteral("[]");
    QTest::newRow("no padding needed") << QStringLiteral("YWJj") << true << QByteArrayLiteral("abc");
    QTest::newRow("empty") << QString() << true << QByteArray();
    // Unpadded input, any line break, a space, URL-safe characters, padding before the end and a
    // non-Latin letter are each rejected.
    QTest::newRow("missing padding") << QStringLiteral("W10") << false << QByteArray();
    QTest::newRow("line break") << QStringLiteral("YWJj\nYWJj") << false << QByteArray();
    QTest::newRow("trailing line break") << QStringLiteral("W10=\n") << false << QByteArray();
    QTest::newRow("space") << QStringLiteral("YW Jj") << false << QByteArray();
    QTest::newRow("url alphabet") << QStringLiteral("-_-_") << false << QByteArray();
    QTest::newRow("padding inside") << QStringLiteral("W1=0") << false << QByteArray();
    QTest::newRow("non-latin") << QStringLiteral("W10\u00e9") << false << QByteArray();
}

void ProfilesSecretStoreTest::decodeBackupText_isStrict()
{
    QFETCH(QString, text);
    QFETCH(bool, valid);
    QFETCH(QByteArray, bytes);
    const std::optional<QByteArray> decoded = ProfileStore::decodeBackupText(text);
    // Invalid rows must give nullopt; only valid rows compare the bytes.
    QCOMPARE(decoded.has_value(), valid);
    if (valid)
        QCOMPARE(*decoded, bytes);
}

QTEST_GUILESS_MAIN(ProfilesSecretStoreTest)
#include "profiles_secretstore.moc"
