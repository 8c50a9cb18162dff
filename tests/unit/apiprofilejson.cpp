/*
 * Tests the JSON form of profile lists. profilesToJson writes a compact array, and
 * profilesFromJson reads it back into an optional list, filling an error text when it fails.
 * Reading is checked in three ways: round trips, tolerance of key order, id case and extra keys,
 * and a single bad element that rejects the whole list with a message naming the element index and
 * the key. uuidFromText and uuidText are tested together, because every accepted id must come back
 * from uuidText in upper case.
 */
#include "model/ApiProfile.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

class ApiProfileJsonTest final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void profilesToJson_writesCompactUpperCaseIds();
    void profilesFromJson_roundTripsEveryField();
    void profilesFromJson_acceptsAnyKeyOrderCaseAndExtraKeys();
    void profilesFromJson_rejectsWholeList_data();
    void profilesFromJson_rejectsWholeList();
    void uuidFromText_acceptsOnlyCanonicalForm_data();
    void uuidFromText_acceptsOnlyCanonicalForm();
};

// The expected bytes pin the format: keys sorted alphabetically and no spaces. The id is written
// upper-case without braces, although it was built from a braced lower-case string, and quotes
// inside the name are escaped.
void ApiProfileJsonTest::profilesToJson_writesCompactUpperCaseIds()
{
    const ApiProfile profile{QUuid(QStringLiteral("{0f8fad5b-d9cb-469f-a165-70867728950e}")),
                             QStringLiteral("Work \"main\""), QStringLiteral("sk-123"),
                             QStringLiteral("https://api.example.com")};
    QCOMPARE(profilesToJson({profile}),
             QByteArray("[{\"apiKey\":\"sk-123\",\"baseUrl\":\"https://api.example.com\","
                        "\"id\":\"0F8FAD5B-D9CB-469F-A165-70867728950E\",\"name\":\"Work \\\"main\\\"\"}]"));
    // An empty list writes an empty array, not an empty byte string.
    QCOMPARE(profilesToJson({}), QByteArray("[]"));
}

void ApiProfileJsonTest::profilesFromJson_roundTripsEveryField()
{
    // The two profiles cover an empty base URL, an empty key and a non-ASCII name, and each of
    // these must survive the round trip unchanged.
    const QList<ApiProfile> profiles{
        ApiProfile::create(QStringLiteral("Personal"), QStringLiteral("sk-a"), QString()),
        ApiProfile::create(QStringLiteral("Büro ☕"), QString(), QStringLiteral("http://localhost:8080")),
    };
    QString error;
    const auto read = profilesFromJson(profilesToJson(profiles), &error);
    QVERIFY2(read.has_value(), qPrintable(error));
    QCOMPARE(read->size(), 2);
    for (qsizetype i = 0; i < profiles.size(); ++i) {
        QCOMPARE(read->at(i).id, profiles.at(i).id);
        QCOMPARE(read->at(i).name, profiles.at(i).name);
        QCOMPARE(read->at(i).apiKey, profiles.at(i).apiKey);
        QCOMPARE(read->at(i).baseUrl, profiles.at(i).baseUrl);
    }
}

void ApiProfileJsonTest::profilesFromJson_acceptsAnyKeyOrderCaseAndExtraKeys()
{
    // Keys out of order, a lower-case id and an unknown nested key are all accepted, and the
    // unknown key is ignored.
    const QByteArray json = R"([{"baseUrl":"","extra":{"x":1},"name":"n","apiKey":"k",)"
                            R"("id":"0f8fad5b-d9cb-469f-a165-70867728950e"}])";
    QString error;
    const auto read = profilesFromJson(json, &error);
    QVERIFY2(read.has_value(), qPrintable(error));
    QCOMPARE(read->size(), 1);
    // QUuid compares by value, so the upper-case text here equals the lower-case id read from the
    // JSON.
    QCOMPARE(read->at(0).id, QUuid(QStringLiteral("0F8FAD5B-D9CB-469F-A165-70867728950E")));
    QCOMPARE(read->at(0).name, QStringLiteral("n"));
    QCOMPARE(read->at(0).apiKey, QStringLiteral("k"));
    QCOMPARE(read->at(0).baseUrl, QString());

    // An empty array reads as a valid empty list, not as a failure.
    const auto empty = profilesFromJson("[]", &error);
    QVERIFY(empty.has_value());
    QVERIFY(empty->isEmpty());
}

void ApiProfileJsonTest::profilesFromJson_rejectsWholeList_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QString>("description");

    const QByteArray good = R"({"id":"0F8FAD5B-D9CB-469F-A165-70867728950E","name":"a","apiKey":"k","baseUrl":""})";
    // Each bad element is placed second, behind a valid one, so every message reports Profile 1.
    // Elements are counted from zero, and a good first element does not stop the whole list from
    // being rejected.
    const auto second = [&good](const QByteArray &bad) { return "[" + good + "," + bad + "]"; };

    // An empty description marks the one row whose message comes from the JSON parser, so only the
    // message's prefix is checked.
    QTest::newRow("not JSON") << QByteArray("[{") << QString();
    QTest::newRow("an object") << QByteArray(good)
                               << QStringLiteral("The profile list: expected an array, found an object");
    QTest::newRow("element not an object")
        << second("\"x\"") << QStringLiteral("Profile 1: expected an object, found a string");
    QTest::newRow("baseUrl missing") << second(
                                            R"({"id":"0F8FAD5B-D9CB-469F-A165-70867728950E","name":"a","apiKey":"k"})")
                                     << QStringLiteral("Profile 1, key 'baseUrl': required key is missing");
    QTest::newRow("apiKey missing") << second(
                                           R"({"id":"0F8FAD5B-D9CB-469F-A165-70867728950E","name":"a","baseUrl":""})")
                                    << QStringLiteral("Profile 1, key 'apiKey': required key is missing");
    // Only the exact key name counts: api_key is not taken for apiKey, so the error is the same as
    // for a missing key.
    QTest::newRow("snake-case key") << second(R"({"id":"0F8FAD5B-D9CB-469F-A165-70867728950E","name":"a",)"
                                              R"("api_key":"k","baseUrl":""})")
                                    << QStringLiteral("Profile 1, key 'apiKey': required key is missing");
    QTest::newRow("name null")
        << second(R"({"id":"0F8FAD5B-D9CB-469F-A165-70867728950E","name":null,"apiKey":"k","baseUrl":""})")
        << QStringLiteral("Profile 1, key 'name': expected a string, found null");
    QTest::newRow("baseUrl a number")
        << second(R"({"id":"0F8FAD5B-D9CB-469F-A165-70867728950E","name":"a","apiKey":"k","baseUrl":1})")
        << QStringLiteral("Profile 1, key 'baseUrl': expected a string, found a number");
    QTest::newRow("id a number") << second(R"({"id":5,"name":"a","apiKey":"k","baseUrl":""})")
                                 << QStringLiteral("Profile 1, key 'id': expected a string, found a number");
    // The braced form is refused here, although the QUuid constructor accepts it in the test
    // above.
    QTest::newRow("id with braces")
        << second(R"({"id":"{0F8FAD5B-D9CB-469F-A165-70867728950E}","name":"a","apiKey":"k","baseUrl":""})")
        << QStringLiteral("Profile 1, key 'id': '{0F8FAD5B-D9CB-469F-A165-70867728950E}' is not a UUID");
    QTest::newRow("id not hex")
        << second(R"({"id":"0F8FAD5B-D9CB-469F-A165-70867728950G","name":"a","apiKey":"k","baseUrl":""})")
        << QStringLiteral("Profile 1, key 'id': '0F8FAD5B-D9CB-469F-A165-70867728950G' is not a UUID");
}

void ApiProfileJsonTest::profilesFromJson_rejectsWholeList()
{
    QFETCH(QByteArray, json);
    QFETCH(QString, description);

    QString error;
    // A failing list is refused outright and never returned in part. Every row's apiKey is "k",
    // which is what the final check looks for in the error text.
    QVERIFY(!profilesFromJson(json, &error).has_value());
    if (description.isEmpty())
        QVERIFY2(error.startsWith(QStringLiteral("The profile list is not valid JSON: ")), qPrintable(error));
    else
        QCOMPARE(error, description);
    // The error text never carries a key.
    QVERIFY(!error.contains(QStringLiteral("\"k\"")));
}

void ApiProfileJsonTest::uuidFromText_acceptsOnlyCanonicalForm_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("valid");
    QTest::newRow("upper") << QStringLiteral("0F8FAD5B-D9CB-469F-A165-70867728950E") << true;
    QTest::newRow("lower") << QStringLiteral("0f8fad5b-d9cb-469f-a165-70867728950e") << true;
    // The nil id has the canonical form, so it is accepted like any other id.
    QTest::newRow("nil") << QStringLiteral("00000000-0000-0000-0000-000000000000") << true;
    QTest::newRow("braces") << QStringLiteral("{0f8fad5b-d9cb-469f-a165-70867728950e}") << false;
    QTest::newRow("no hyphens") << QStringLiteral("0f8fad5bd9cb469fa16570867728950e") << false;
    // The hyphens must sit at their fixed positions; having the right number of them is not
    // enough.
    QTest::newRow("hyphen moved") << QStringLiteral("0f8fad5-bd9cb-469f-a165-70867728950e") << false;
    QTest::newRow("too short") << QStringLiteral("0f8fad5b-d9cb-469f-a165-70867728950") << false;
    QTest::newRow("empty") << QString() << false;
}

void ApiProfileJsonTest::uuidFromText_acceptsOnlyCanonicalForm()
{
    QFETCH(QString, text);
    QFETCH(bool, valid);
    const auto id = uuidFromText(text);
    // uuidText writes upper case, so the lower-case row reads back as its upper-case text.
    QCOMPARE(id.has_value(), valid);
    if (valid)
        QCOMPARE(uuidText(*id), text.toUpper());
}

// No widgets are needed, so the test runs without a GUI application object.
QTEST_GUILESS_MAIN(ApiProfileJsonTest)
#include "apiprofilejson.moc"
