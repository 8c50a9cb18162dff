/*
 * Drives a view model's profile loading and editing against a per-test environment that supplies a
 * secret store and a private settings file. Each test seeds secrets and settings first and only
 * then constructs the ViewModel, because loading runs in its constructor. A LogCapture created
 * just before the call under test limits the compared lines to that call. The test then checks the
 * view model's state and reads each store back through profilesFromJson and
 * ProfileStore::decodeBackupText, so the assertions see what a later load would see. Together the
 * tests cover where profiles are loaded from, how edits are saved, and how both copies are
 * validated.
 */
#include "LogCapture.h"
#include "ProfileTestEnvironment.h"
#include "viewmodel/ProfileStore.h"
#include "viewmodel/ViewModel.h"

#include <QFile>
#include <QSignalSpy>
#include <QTest>

// The profile store's operations on a view model over the session's real Secret Service and a
// private settings file, with the exact lines they print.
class ProfilesStoreTest final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The tests follow the load order the expected lines show: secret store list, then settings
    // backup, then legacy credentials, then edits, default naming and validation.
    void emptyListInSecretStore_winsOverBackupAndLegacy();
    void secretList_loadsWithItsSelection();
    void invalidSecretSelection_fallsBackToSettingsSelection();
    void unreadableSecretList_restoresFromBackupAndRewritesIt();
    void unansweredSecretStore_isNeverOverwrittenFromBackup();
    void unusableBackup_isSkipped_data();
    void unusableBackup_isSkipped();
    void legacyCredentials_migrateToDefaultProfile_data();
    void legacyCredentials_migrateToDefaultProfile();
    void nothingStored_startsEmptyAndWritesNothing();
    void addProfile_writesThroughKeepingKeyOutOfSettings();
    void updateProfile_selected_savesAndReselects();
    void updateProfile_unknownId_changesNothing();
    void deleteProfile_lastProfile_changesNothing();
    void deleteProfile_selectedAmongThree_selectsFirstRemaining();
    void nextDefaultProfileName_findsFirstFreeName_data();
    void nextDefaultProfileName_findsFirstFreeName();
    void validateProfileStorage_reportsBothCopies();
};

namespace {

// The key names come from the production constants, so the tests seed and read exactly the entries
// that the view model and store use. The backup list and backup selection live in settings under
// their own keys, apart from the secret-store list and selection keys.
const QString profilesKey = QString::fromLatin1(ViewModel::profilesKey);
const QString backupKey = QString::fromLatin1(ViewModel::userDefaultsProfilesKey);
const QString backupSelectionKey = QString::fromLatin1(ViewModel::userDefaultsSelectedProfileKey);
const QString selectionKey = QString::fromLatin1(ProfileStore::selectedProfileIdKey);

// Each call gets a fresh id from ApiProfile::create, so two calls with the same arguments still
// give distinct profiles. Tests that need stable ids keep the returned value rather than
// rebuilding it.
ApiProfile profile(const QString &name, const QString &key,
                   const QString &baseUrl = QStringLiteral("http://127.0.0.1:9"))
{
    return ApiProfile::create(name, key, baseUrl);
}

// Returns the decoder's error text for bytes that fail to parse, or an empty string when they
// parse. Expected lines splice this text in, so the tests don't hard-code the decoder's wording.
QString decodeError(const QByteArray &json)
{
    QString error;
    const auto list = profilesFromJson(json, &error);
    return list ? QString() : error;
}

// The profiles the secret store holds, or none when it holds no readable list.
std::optional<QList<ApiProfile>> secretList(ProfileTestEnvironment &env)
{
    // Any status other than Found, such as Absent or an unavailable store, gives no list. A found
    // entry that fails to decode also gives none, through profilesFromJson's empty optional.
    const SecretStore::ReadResult read = env.secret(profilesKey);
    if (read.status != SecretStore::ReadStatus::Found)
        return std::nullopt;
    return profilesFromJson(read.data);
}

// Undoes the backup encoding in two steps: decodeBackupText turns the setting's text into bytes,
// then the bytes are parsed as profile JSON. A missing setting, undecodable text or bad JSON each
// give nullopt.
std::optional<QList<ApiProfile>> backupList(const ProfileTestEnvironment &env)
{
    const auto text = env.storedSetting(backupKey);
    if (!text)
        return std::nullopt;
    const auto bytes = ProfileStore::decodeBackupText(*text);
    if (!bytes)
        return std::nullopt;
    return profilesFromJson(*bytes);
}

// Builds the lines one save prints: the secret-store write, the settings backup, the selected-id
// write when asked for, and then the count. For example, saveLines(2) gives four lines ending in
// "Saved 2 profiles". The "success: true" texts assume a working secret store, so the
// unavailable-store test writes out its own lines.
QStringList saveLines(qsizetype count, bool withSelection = true)
{
    QStringList lines{QStringLiteral("DEBUG: Saving profiles to keychain - success: true"),
                      QStringLiteral("DEBUG: Saving profiles to UserDefaults as backup")};
    if (withSelection)
        lines << QStringLiteral("DEBUG: Saving selected profile ID to keychain - success: true");
    lines << QStringLiteral("DEBUG: Saved %1 profiles").arg(count);
    return lines;
}

// These are the lines printed when neither the secret store nor the settings backup holds a list,
// ending with the switch to legacy credentials. The migration test appends the save lines after
// them.
const QStringList nothingFoundLines{
    QStringLiteral("DEBUG: Loading profiles..."), QStringLiteral("DEBUG: No profiles data found in keychain"),
    QStringLiteral("DEBUG: No profiles data found in UserDefaults backup"),
    QStringLiteral("DEBUG: No profiles found in any storage, checking for legacy credentials")};

} // namespace

// An empty list found in the secret store counts as a found list. The backup and the legacy key
// are both ignored, the legacy key stays in place, and no selection is written because there is no
// profile to select.
void ProfilesStoreTest::emptyListInSecretStore_winsOverBackupAndLegacy()
{
    ProfileTestEnvironment env;
    // "[]" is a readable list of zero profiles, which the load treats differently from an absent
    // entry.
    QVERIFY(env.putSecret(profilesKey, QByteArrayLiteral("[]")));
    env.putSetting(backupKey, ProfileStore::backupText({profile(QStringLiteral("Backup"), {})}));
    QVERIFY(env.putSecret(QStringLiteral("apiKey"), QByteArrayLiteral("sk-legacy")));

    LogCapture log;
    // Construction performs the whole load, so the capture must already exist.
    ViewModel vm(env.config());
    QCOMPARE(log.lines(), QStringList({QStringLiteral("DEBUG: Loading profiles..."),
                                       QStringLiteral("DEBUG: Successfully loaded 0 profiles from keychain")}));
    QVERIFY(vm.profiles().isEmpty());
    QCOMPARE(vm.selectedProfileId(), std::nullopt);
    QCOMPARE(env.secret(QStringLiteral("apiKey")).data, QByteArrayLiteral("sk-legacy"));
    QCOMPARE(env.secret(selectionKey).status, SecretStore::ReadStatus::Absent);
}

// A selection stored in the secret store is used when it names a loaded profile, and it drives the
// active key and base URL.
void ProfilesStoreTest::secretList_loadsWithItsSelection()
{
    ProfileTestEnvironment env;
    const ApiProfile first = profile(QStringLiteral("First"), QStringLiteral("sk-first"));
    const ApiProfile second =
        profile(QStringLiteral("Second"), QStringLiteral("sk-second"), QStringLiteral("http://127.0.0.1:8"));
    QVERIFY(env.putSecret(profilesKey, profilesToJson({first, second})));
    // Either case is a valid UUID text; the lines print upper case.
    QVERIFY(env.putSecret(selectionKey, uuidText(second.id).toLower().toUtf8()));

    LogCapture log;
    ViewModel vm(env.config());
    QCOMPARE(log.lines(),
             QStringList({QStringLiteral("DEBUG: Loading profiles..."),
                          QStringLiteral("DEBUG: Successfully loaded 2 profiles from keychain"),
                          QStringLiteral("DEBUG: Loaded selected profile ID from keychain: ") + uuidText(second.id)}));
    QCOMPARE(vm.profiles().size(), 2);
    QCOMPARE(vm.profiles().at(1).apiKey, QStringLiteral("sk-second"));
    QCOMPARE(vm.selectedProfileId(), std::optional<QUuid>(second.id));
    // The active key and URL follow the selected profile, the second one here, not the first in
    // the list.
    QCOMPARE(vm.apiKey(), QStringLiteral("sk-second"));
    QCOMPARE(vm.baseUrl(), QStringLiteral("http://127.0.0.1:8"));
    // The selection pipeline wrote the selection back as it runs once at construction.
    QCOMPARE(env.secret(selectionKey).data, uuidText(second.id).toUtf8());
}

// The braced form of an existing profile's id is rejected as a secret-store selection. The
// selection is then taken from the settings copy, and the secret store gets the plain upper-case
// text back.
void ProfilesStoreTest::invalidSecretSelection_fallsBackToSettingsSelection()
{
    ProfileTestEnvironment env;
    const ApiProfile first = profile(QStringLiteral("First"), QStringLiteral("sk-first"));
    const ApiProfile second = profile(QStringLiteral("Second"), QStringLiteral("sk-second"));
    QVERIFY(env.putSecret(profilesKey, profilesToJson({first, second})));
    QVERIFY(env.putSecret(selectionKey, QByteArrayLiteral("{") + uuidText(second.id).toUtf8() + "}"));
    env.putSetting(backupSelectionKey, uuidText(second.id));

    LogCapture log;
    ViewModel vm(env.config());
    QCOMPARE(log.lines(), QStringList({QStringLiteral("DEBUG: Loading profiles..."),
                                       QStringLiteral("DEBUG: Successfully loaded 2 profiles from keychain"),
                                       QStringLiteral("DEBUG: Loaded selected profile ID from UserDefaults: ") +
                                           uuidText(second.id)}));
    QCOMPARE(vm.selectedProfileId(), std::optional<QUuid>(second.id));
    QCOMPARE(vm.apiKey(), QStringLiteral("sk-second"));
    QCOMPARE(env.secret(selectionKey).data, uuidText(second.id).toUtf8());
}

// A secret-store entry that is present but can't be decoded falls through to the backup. The
// restored list is then written back to the secret store.
void ProfilesStoreTest::unreadableSecretList_restoresFromBackupAndRewritesIt()
{
    ProfileTestEnvironment env;
    // This is valid JSON, but an object rather than a list, so profilesFromJson rejects it.
    const QByteArray broken = QByteArrayLiteral("{\"id\":\"not a list\"}");
    QVERIFY(env.putSecret(profilesKey, broken));
    const ApiProfile first = profile(QStringLiteral("First"), QStringLiteral("sk-first"));
    const ApiProfile second = profile(QStringLiteral("Second"), QStringLiteral("sk-second"));
    env.putSetting(backupKey, ProfileStore::backupText({first, second}));
    const QString error = decodeError(broken);
    // Guards the fixture: if the decoder ever accepted this text, the expected error line would no
    // longer test anything.
    QVERIFY(!error.isEmpty());

    LogCapture log;
    ViewModel vm(env.config());
    QCOMPARE(
        log.lines(),
        QStringList(
            {QStringLiteral("DEBUG: Loading profiles..."),
             QStringLiteral("DEBUG: Error decoding profiles from keychain: ") + error,
             QStringLiteral("DEBUG: Successfully loaded 2 profiles from UserDefaults backup"),
             QStringLiteral("DEBUG: The UserDefaults backup keeps no API keys; enter each profile's API key again"),
             QStringLiteral("DEBUG: No selected profile ID found, defaulting to first profile: ") + uuidText(first.id),
             QStringLiteral("DEBUG: Re-saved profiles to keychain from UserDefaults backup - success: true")}));
    // The backup keeps no API keys, so restored profiles come back with empty keys and the
    // selected profile's apiKey is empty.
    QCOMPARE(vm.profiles().size(), 2);
    QCOMPARE(vm.profiles().at(0).name, QStringLiteral("First"));
    QCOMPARE(vm.profiles().at(0).apiKey, QString());
    QCOMPARE(vm.selectedProfileId(), std::optional<QUuid>(first.id));
    QCOMPARE(vm.apiKey(), QString());
    // The rewritten secret-store list keeps the backup's order, with the second profile's id in
    // the second place.
    const auto rewritten = secretList(env);
    QVERIFY(rewritten);
    QCOMPARE(rewritten->size(), 2);
    QCOMPARE(rewritten->at(1).id, second.id);
}

// When the secret store never answers, its old list must survive. Edits go to memory and the
// settings backup only.
void ProfilesStoreTest::unansweredSecretStore_isNeverOverwrittenFromBackup()
{
    ProfileTestEnvironment env;
    const ApiProfile a = profile(QStringLiteral("A"), QStringLiteral("sk-a-kept"));
    const ApiProfile b = profile(QStringLiteral("B"), QStringLiteral("sk-b"));
    QVERIFY(env.putSecret(profilesKey, profilesToJson({a})));
    env.putSetting(backupKey, ProfileStore::backupText({a, b}));

    // No time at all to answer: the store gives up on its first call and stays unavailable.
    ViewModelConfig config = env.config();
    config.secretStoreTimeLimitMs = 0;
    LogCapture log;
    ViewModel vm(config);
    QCOMPARE(
        log.lines(),
        QStringList(
            {QStringLiteral("DEBUG: Loading profiles..."),
             QStringLiteral("DEBUG: Secret store unavailable for this session: no answer in time"),
             QStringLiteral("DEBUG: No profiles data found in keychain"),
             QStringLiteral("DEBUG: Successfully loaded 2 profiles from UserDefaults backup"),
             QStringLiteral("DEBUG: The UserDefaults backup keeps no API keys; enter each profile's API key again"),
             QStringLiteral("DEBUG: No selected profile ID found, defaulting to first profile: ") + uuidText(a.id),
             QStringLiteral("DEBUG: Re-saved profiles to keychain from UserDefaults backup - success: false")}));
    // Once marked unavailable, the store stays so for the session. That is why the re-save from
    // the backup reported false.
    QVERIFY(!vm.isSecretStoreAvailable());
    QCOMPARE(vm.profiles().size(), 2);

    // Keys entered now live for the session; saving reports the failed write and keeps the copy.
    log.clear();
    // The update goes through the normal save path. It keeps the two-profile list restored from
    // the backup.
    vm.updateProfile(a.id, QStringLiteral("A"), QStringLiteral("sk-a-typed"), a.baseUrl);
    // Only the first four lines belong to the save; the lines after them are not compared.
    QCOMPARE(log.lines().mid(0, 4),
             QStringList({QStringLiteral("DEBUG: Saving profiles to keychain - success: false"),
                          QStringLiteral("DEBUG: Saving profiles to UserDefaults as backup"),
                          QStringLiteral("DEBUG: Saving selected profile ID to keychain - success: false"),
                          QStringLiteral("DEBUG: Saved 2 profiles")}));
    QCOMPARE(vm.apiKey(), QStringLiteral("sk-a-typed"));
    // The settings backup still decodes to both profiles, even though each secret write failed.
    QCOMPARE(backupList(env).value().size(), 2);

    // The secret store still holds the list it had, key included.
    const auto kept = secretList(env);
    QVERIFY(kept);
    QCOMPARE(kept->size(), 1);
    QCOMPARE(kept->first().apiKey, QStringLiteral("sk-a-kept"));
    // No selection ever reached the secret store, neither during load nor during the update.
    QCOMPARE(env.secret(selectionKey).status, SecretStore::ReadStatus::Absent);
}

// Each row gives a backup text that can't be used and the single line expected for it. Rows whose
// bytes decode but aren't a profile list expect a decode error; the others are treated as not
// found.
void ProfilesStoreTest::unusableBackup_isSkipped_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("line");

    const QString notFound = QStringLiteral("DEBUG: No profiles data found in UserDefaults backup");
    const QString valid = ProfileStore::backupText({profile(QStringLiteral("A"), {})});
    // A line break inserted after the eighth character of a valid backup is enough for the text to
    // count as not found, so no whitespace is tolerated.
    QTest::newRow("line break") << valid.left(8) + QLatin1Char('\n') + valid.mid(8) << notFound;
    QTest::newRow("not base64") << QStringLiteral("%%%%") << notFound;
    // Base64 without its trailing padding is rejected as well, and counts as not found rather than
    // as a decode error.
    QTest::newRow("missing padding") << QStringLiteral("W10") << notFound;
    const QByteArray notAList = QByteArrayLiteral("{\"name\":\"x\"}");
    // The text decodes to bytes that are a JSON object, not a list. This yields a decode error
    // line that carries the decoder's own message.
    QTest::newRow("not a list") << QString::fromLatin1(notAList.toBase64())
                                << QStringLiteral("DEBUG: Error decoding profiles from UserDefaults: ") +
                                       decodeError(notAList);
    // A list element without baseUrl fails to decode, so baseUrl is required even when it is empty
    // elsewhere.
    const QByteArray noBaseUrl =
        QByteArrayLiteral("[{\"id\":\"6F1C0E5E-5F0B-4C3E-9E1A-2B7C4D8E9F00\",\"name\":\"x\",\"apiKey\":\"\"}]");
    QTest::newRow("element without baseUrl")
        << QString::fromLatin1(noBaseUrl.toBase64())
        << QStringLiteral("DEBUG: Error decoding profiles from UserDefaults: ") + decodeError(noBaseUrl);
}

// Every unusable backup leads on to the legacy check, and with no legacy keys stored the view
// model ends empty.
void ProfilesStoreTest::unusableBackup_isSkipped()
{
    QFETCH(QString, text);
    QFETCH(QString, line);
    ProfileTestEnvironment env;
    env.putSetting(backupKey, text);

    LogCapture log;
    ViewModel vm(env.config());
    QCOMPARE(log.lines(),
             QStringList({QStringLiteral("DEBUG: Loading profiles..."),
                          QStringLiteral("DEBUG: No profiles data found in keychain"), line,
                          QStringLiteral("DEBUG: No profiles found in any storage, checking for legacy credentials")}));
    // Skipping a bad backup neither loads profiles nor rewrites the setting.
    QVERIFY(vm.profiles().isEmpty());
    // The unreadable copy stays until a save replaces it.
    QCOMPARE(env.storedSetting(backupKey), std::optional<QString>(text));
}

void ProfilesStoreTest::legacyCredentials_migrateToDefaultProfile_data()
{
    QTest::addColumn<bool>("withBaseUrl");
    QTest::newRow("key and base URL") << true;
    QTest::newRow("key only") << false;
}

void ProfilesStoreTest::legacyCredentials_migrateToDefaultProfile()
{
    // Rows differ only in whether a legacy base URL is stored alongside the legacy key.
    QFETCH(bool, withBaseUrl);
    ProfileTestEnvironment env;
    const QString legacyKey = QStringLiteral("sk-legacy-key-7f3a9c");
    QVERIFY(env.putSecret(QStringLiteral("apiKey"), legacyKey.toUtf8()));
    if (withBaseUrl)
        QVERIFY(env.putSecret(QStringLiteral("baseUrl"), QByteArrayLiteral("http://127.0.0.1:7")));
    // Without a stored base URL the migrated profile gets an empty one, not the helper's default.
    const QString expectedBaseUrl = withBaseUrl ? QStringLiteral("http://127.0.0.1:7") : QString();

    LogCapture log;
    ViewModel vm(env.config());
    // Migration performs one ordinary save of one profile, including the selection write.
    QCOMPARE(log.lines(), nothingFoundLines + saveLines(1));

    QCOMPARE(vm.profiles().size(), 1);
    const ApiProfile migrated = vm.profiles().first();
    QCOMPARE(migrated.name, QStringLiteral("Default"));
    QCOMPARE(migrated.apiKey, legacyKey);
    QCOMPARE(migrated.baseUrl, expectedBaseUrl);
    QCOMPARE(vm.selectedProfileId(), std::optional<QUuid>(migrated.id));
    QCOMPARE(vm.apiKey(), legacyKey);
    QCOMPARE(vm.baseUrl(), expectedBaseUrl);

    // Both legacy entries are removed after migration, so the next load finds the profile list
    // instead.
    QCOMPARE(env.secret(QStringLiteral("apiKey")).status, SecretStore::ReadStatus::Absent);
    QCOMPARE(env.secret(QStringLiteral("baseUrl")).status, SecretStore::ReadStatus::Absent);
    const auto stored = secretList(env);
    QVERIFY(stored);
    QCOMPARE(stored->size(), 1);
    QCOMPARE(stored->first().apiKey, legacyKey);
    QCOMPARE(env.secret(selectionKey).data, uuidText(migrated.id).toUtf8());
    // The migrated profile's selection is mirrored into the settings file as upper-case id text.
    QCOMPARE(env.storedSetting(backupSelectionKey), std::optional<QString>(uuidText(migrated.id)));

    // The settings copy holds the profile but not its key.
    const auto backup = backupList(env);
    QVERIFY(backup);
    QCOMPARE(backup->size(), 1);
    QCOMPARE(backup->first().id, migrated.id);
    QCOMPARE(backup->first().apiKey, QString());
    // Searches the raw settings file, so the key must be absent in plain text everywhere in the
    // file, not only under the backup key.
    QVERIFY(!env.settingsFileBytes().contains(legacyKey.toUtf8()));
}

// With nothing stored anywhere, loading writes nothing. The settings file is never created and no
// secret entries appear.
void ProfilesStoreTest::nothingStored_startsEmptyAndWritesNothing()
{
    ProfileTestEnvironment env;
    LogCapture log;
    ViewModel vm(env.config());
    QCOMPARE(log.lines(), nothingFoundLines);
    QVERIFY(vm.profiles().isEmpty());
    QCOMPARE(vm.selectedProfileId(), std::nullopt);
    QCOMPARE(vm.apiKey(), QString());
    QCOMPARE(vm.baseUrl(), QString());
    QCOMPARE(env.secret(profilesKey).status, SecretStore::ReadStatus::Absent);
    QCOMPARE(env.secret(selectionKey).status, SecretStore::ReadStatus::Absent);
    QVERIFY(!QFile::exists(env.settingsPath()));
}

void ProfilesStoreTest::addProfile_writesThroughKeepingKeyOutOfSettings()
{
    ProfileTestEnvironment env;
    // Constructed before the capture starts, so the empty environment's load lines stay out of the
    // comparison.
    ViewModel vm(env.config());
    const QString key = QStringLiteral("sk-proj-added-4b1d2e");

    LogCapture log;
    vm.addProfile(QStringLiteral("Work"), key, QStringLiteral("http://127.0.0.1:9"));

    QCOMPARE(vm.profiles().size(), 1);
    const ApiProfile added = vm.profiles().first();
    const QString idText = uuidText(added.id);
    // Adding logs the new id and saves. It then makes the new profile active in both stores and
    // validates both copies, each reporting one profile.
    QStringList expected{QStringLiteral("DEBUG: Adding new profile: Work with ID: ") + idText};
    expected << saveLines(1) << QStringLiteral("DEBUG: Setting new profile as active in keychain, save result: true")
             << QStringLiteral("DEBUG: Setting new profile as active in UserDefaults")
             << QStringLiteral("DEBUG: Validation - Keychain has 1 profiles")
             << QStringLiteral("DEBUG: Validation - UserDefaults has 1 profiles");
    // What follows is the store listing of the new profile, which is not this store's business.
    QCOMPARE(log.lines().mid(0, expected.size()), expected);

    QCOMPARE(added.name, QStringLiteral("Work"));
    QCOMPARE(added.apiKey, key);
    QCOMPARE(vm.selectedProfileId(), std::optional<QUuid>(added.id));
    QCOMPARE(vm.apiKey(), key);
    QCOMPARE(vm.baseUrl(), QStringLiteral("http://127.0.0.1:9"));

    // The secret store keeps the full key while the settings backup keeps the same id with an
    // empty key.
    const auto stored = secretList(env);
    QVERIFY(stored);
    QCOMPARE(stored->first().apiKey, key);
    QCOMPARE(env.secret(selectionKey).data, idText.toUtf8());
    QCOMPARE(env.storedSetting(backupSelectionKey), std::optional<QString>(idText));
    const auto backup = backupList(env);
    QVERIFY(backup);
    QCOMPARE(backup->first().id, added.id);
    QCOMPARE(backup->first().apiKey, QString());
    QVERIFY(!env.settingsFileBytes().contains(key.toUtf8()));
}

void ProfilesStoreTest::updateProfile_selected_savesAndReselects()
{
    ProfileTestEnvironment env;
    const ApiProfile first = profile(QStringLiteral("First"), QStringLiteral("sk-first"));
    const ApiProfile second = profile(QStringLiteral("Second"), QStringLiteral("sk-second"));
    QVERIFY(env.putSecret(profilesKey, profilesToJson({first, second})));
    QVERIFY(env.putSecret(selectionKey, uuidText(first.id).toUtf8()));
    ViewModel vm(env.config());
    QCOMPARE(vm.selectedProfileId(), std::optional<QUuid>(first.id));

    QList<std::optional<QUuid>> seen;
    // Records each selection change as it happens. Updating the selected profile clears the
    // selection and then selects it again, so the list becomes nullopt, then the id.
    connect(&vm, &ViewModel::selectedProfileIdChanged, this, [&] { seen.append(vm.selectedProfileId()); });
    LogCapture log;
    vm.updateProfile(first.id, QStringLiteral("Renamed"), QStringLiteral("sk-renamed"),
                     QStringLiteral("http://127.0.0.1:6"));

    // saveLines(2) gives four lines, and only those lines are compared.
    QCOMPARE(log.lines().mid(0, 4), saveLines(2));
    QCOMPARE(seen, QList<std::optional<QUuid>>({std::nullopt, first.id}));
    QCOMPARE(vm.profiles().size(), 2);
    QCOMPARE(vm.profiles().first().name, QStringLiteral("Renamed"));
    QCOMPARE(vm.apiKey(), QStringLiteral("sk-renamed"));
    QCOMPARE(vm.baseUrl(), QStringLiteral("http://127.0.0.1:6"));
    const auto stored = secretList(env);
    QVERIFY(stored);
    QCOMPARE(stored->first().name, QStringLiteral("Renamed"));
    QCOMPARE(stored->first().apiKey, QStringLiteral("sk-renamed"));
    // The other profile's key survives the save untouched.
    QCOMPARE(stored->at(1).apiKey, QStringLiteral("sk-second"));
}

// An update for an id that isn't in the list is ignored: no lines, no save and no profilesChanged
// signal.
void ProfilesStoreTest::updateProfile_unknownId_changesNothing()
{
    ProfileTestEnvironment env;
    const ApiProfile only = profile(QStringLiteral("Only"), QStringLiteral("sk-only"));
    QVERIFY(env.putSecret(profilesKey, profilesToJson({only})));
    ViewModel vm(env.config());
    QSignalSpy profilesSpy(&vm, &ViewModel::profilesChanged);
    LogCapture log;
    vm.updateProfile(QUuid::createUuid(), QStringLiteral("X"), QStringLiteral("sk-x"), {});
    QVERIFY(log.lines().isEmpty());
    QCOMPARE(profilesSpy.count(), 0);
    QCOMPARE(vm.profiles().first().name, QStringLiteral("Only"));
}

// Deleting the only profile is refused. There are no lines and no signals, the secret list keeps
// its entry, and no settings file is created.
void ProfilesStoreTest::deleteProfile_lastProfile_changesNothing()
{
    ProfileTestEnvironment env;
    const ApiProfile only = profile(QStringLiteral("Only"), QStringLiteral("sk-only"));
    QVERIFY(env.putSecret(profilesKey, profilesToJson({only})));
    ViewModel vm(env.config());
    QSignalSpy profilesSpy(&vm, &ViewModel::profilesChanged);
    QSignalSpy selectionSpy(&vm, &ViewModel::selectedProfileIdChanged);
    LogCapture log;
    vm.deleteProfile(only.id);
    QVERIFY(log.lines().isEmpty());
    QCOMPARE(profilesSpy.count(), 0);
    QCOMPARE(selectionSpy.count(), 0);
    QCOMPARE(vm.profiles().size(), 1);
    QCOMPARE(secretList(env).value().size(), 1);
    QVERIFY(!QFile::exists(env.settingsPath()));
}

void ProfilesStoreTest::deleteProfile_selectedAmongThree_selectsFirstRemaining()
{
    ProfileTestEnvironment env;
    const ApiProfile a = profile(QStringLiteral("A"), QStringLiteral("sk-a"), QStringLiteral("http://127.0.0.1:1"));
    const ApiProfile b = profile(QStringLiteral("B"), QStringLiteral("sk-b"), QStringLiteral("http://127.0.0.1:2"));
    const ApiProfile c = profile(QStringLiteral("C"), QStringLiteral("sk-c"), QStringLiteral("http://127.0.0.1:3"));
    QVERIFY(env.putSecret(profilesKey, profilesToJson({a, b, c})));
    QVERIFY(env.putSecret(selectionKey, uuidText(b.id).toUtf8()));
    ViewModel vm(env.config());
    QCOMPARE(vm.apiKey(), QStringLiteral("sk-b"));
    // Each vector store carries the id and name of its profile. Deleting B must drop storeOfB and
    // keep storeOfA.
    const VectorStore storeOfA{QStringLiteral("vs_a"), QStringLiteral("a"), {}, a.id, a.name};
    const VectorStore storeOfB{QStringLiteral("vs_b"), QStringLiteral("b"), {}, b.id, b.name};
    vm.setVectorStores({storeOfA, storeOfB});

    LogCapture log;
    vm.deleteProfile(b.id);

    // The save still stores the old selection; the new one reaches only the secret store.
    QCOMPARE(log.lines(), saveLines(2));
    // The settings selection still names the deleted profile B, even though the view model has
    // moved on.
    QCOMPARE(env.storedSetting(backupSelectionKey), std::optional<QString>(uuidText(b.id)));
    QCOMPARE(vm.profiles().size(), 2);
    QCOMPARE(vm.profiles().at(0).id, a.id);
    QCOMPARE(vm.profiles().at(1).id, c.id);
    // After B is removed, the first remaining profile, A, is selected, and its key and URL become
    // active.
    QCOMPARE(vm.selectedProfileId(), std::optional<QUuid>(a.id));
    QCOMPARE(vm.apiKey(), QStringLiteral("sk-a"));
    QCOMPARE(vm.baseUrl(), QStringLiteral("http://127.0.0.1:1"));
    // Vector stores belonging to the deleted profile are removed from the view model's list.
    QCOMPARE(vm.vectorStores().size(), 1);
    QCOMPARE(vm.vectorStores().first().id, QStringLiteral("vs_a"));
    QCOMPARE(env.secret(selectionKey).data, uuidText(a.id).toUtf8());
    QCOMPARE(secretList(env).value().size(), 2);
}

void ProfilesStoreTest::nextDefaultProfileName_findsFirstFreeName_data()
{
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QString>("expected");
    // Candidates run Default, Default 2, Default 3 and so on, and the first one not taken wins,
    // whatever order the list is in.
    QTest::newRow("none") << QStringList() << QStringLiteral("Default");
    QTest::newRow("Default taken") << QStringList{QStringLiteral("Default")} << QStringLiteral("Default 2");
    QTest::newRow("Default and 2 taken") << QStringList{QStringLiteral("Default 2"), QStringLiteral("Default")}
                                         << QStringLiteral("Default 3");
    // Default 2 alone leaves Default free, so the plain name is returned.
    QTest::newRow("only Default 2") << QStringList{QStringLiteral("Default 2")} << QStringLiteral("Default");
    // Names are matched case-sensitively: "default" does not take "Default".
    QTest::newRow("lower case") << QStringList{QStringLiteral("default")} << QStringLiteral("Default");
    // Gaps are filled: with Default and Default 3 taken, Default 2 is returned.
    QTest::newRow("gap") << QStringList{QStringLiteral("Default"), QStringLiteral("Default 3")}
                         << QStringLiteral("Default 2");
}

void ProfilesStoreTest::nextDefaultProfileName_findsFirstFreeName()
{
    QFETCH(QStringList, names);
    QFETCH(QString, expected);
    ProfileTestEnvironment env;
    ViewModel vm(env.config());
    QList<ApiProfile> profiles;
    for (const QString &name : names)
        profiles.append(profile(name, {}));
    // setProfiles replaces the list directly. Only the names matter here, since every key is
    // empty.
    vm.setProfiles(profiles);
    QCOMPARE(vm.nextDefaultProfileName(), expected);
}

void ProfilesStoreTest::validateProfileStorage_reportsBothCopies()
{
    ProfileTestEnvironment env;
    ViewModel vm(env.config());

    LogCapture log;
    // With both copies absent, validation prints one not-found line for each copy.
    vm.validateProfileStorage();
    QCOMPARE(log.lines(), QStringList({QStringLiteral("DEBUG: Validation - No profiles found in keychain!"),
                                       QStringLiteral("DEBUG: Validation - No profiles found in UserDefaults!")}));

    // "[1]" is a list whose element isn't a profile, so both copies fail at decoding. The backup
    // stores the same bytes as plain base64 text.
    const QByteArray broken = QByteArrayLiteral("[1]");
    QVERIFY(env.putSecret(profilesKey, broken));
    env.putSetting(backupKey, QString::fromLatin1(broken.toBase64()));
    log.clear();
    vm.validateProfileStorage();
    QCOMPARE(
        log.lines(),
        QStringList(
            {QStringLiteral("DEBUG: Validation - Error decoding profiles from keychain: ") + decodeError(broken),
             QStringLiteral("DEBUG: Validation - Error decoding profiles from UserDefaults: ") + decodeError(broken)}));
    // Validation only reports; it doesn't load the stored copies into the view model.
    QVERIFY(vm.profiles().isEmpty());
}

// Creates a QCoreApplication and runs each private slot as a test.
QTEST_GUILESS_MAIN(ProfilesStoreTest)
#include "profiles_store.moc"
