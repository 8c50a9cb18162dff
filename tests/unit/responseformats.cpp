/*
 * Exercises the readers that turn service answers into records: listings of vector stores, store
 * files and profile files, a single upload, a single file status, and errorMessageFromBody for
 * error answers. Each reader returns either the decoded record, reached through ->, or a
 * ServiceError whose domain, code and description name the key path, such as data[1].created_at.
 * Required members that are missing, null or of the wrong type reject the whole body at the first
 * violation in reading order. Optional members of the wrong type and text that is not UTF-8 are
 * repaired instead: the entry is kept and each page logs one DEBUG line summing up the repairs.
 */
#include "model/ResponseFormats.h"

#include "LogCapture.h"

#include <QTest>

#include <limits>

namespace {

// One decoder per record kind, so a table can name the kind it reads with.
enum class Kind { vectorStores, vectorFiles, profileFiles, fileUpload, fileStatus };

// Runs the reader chosen by kind and keeps only its failure, so one rejection table can cover all
// five readers; a successful read gives nullopt.
std::optional<ServiceError> decodeError(Kind kind, const QByteArray &body)
{
    // Generic so the one lambda fits each reader's result type, all of which offer ok() and
    // error().
    const auto errorOf = [](const auto &result) -> std::optional<ServiceError> {
        if (result.ok())
            return std::nullopt;
        return result.error();
    };
    switch (kind) {
    case Kind::vectorStores:
        return errorOf(decodeVectorStoresResponse(body));
    case Kind::vectorFiles:
        return errorOf(decodeVectorFilesResponse(body));
    case Kind::profileFiles:
        return errorOf(decodeProfileFilesResponse(body));
    case Kind::fileUpload:
        return errorOf(decodeFileUploadResponse(body));
    case Kind::fileStatus:
        return errorOf(decodeFileStatusResponse(body));
    }
    // Every enumerator returns inside the switch; this line is reached only for a Kind value
    // outside the enumeration.
    return std::nullopt;
}

// A store-file listing with one entry whose members are given as JSON text.
QByteArray fileListing(const QByteArray &entryMembers)
{
    // The entry already holds the four members every store file needs, and no first_id or last_id
    // is written, so those read as nullopt. An empty argument adds no comma; a member such as
    // "status":null is appended after vector_store_id, just before the entry's closing brace.
    return R"({"object":"list","data":[{"id":"file-1","object":"vector_store.file","created_at":1,)"
           R"("vector_store_id":"vs_1")" +
           (entryMembers.isEmpty() ? QByteArray() : "," + entryMembers) + R"(}],"has_more":false})";
}

} // namespace

// Registers Kind with the meta-type system, which QTest::addColumn<Kind> and QFETCH need to keep
// it in a data table.
Q_DECLARE_METATYPE(Kind)

class ResponseFormatsTest final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void decodeVectorStoresResponse_readsServiceShapes();
    void decodeVectorStoresResponse_acceptsNullOrAbsentIdsOfEmptyList_data();
    void decodeVectorStoresResponse_acceptsNullOrAbsentIdsOfEmptyList();
    void decodeVectorFilesResponse_readsServiceShapes();
    void decodeVectorFilesResponse_optionalMembers_data();
    void decodeVectorFilesResponse_optionalMembers();
    void decodeProfileFilesResponse_readsServiceShapes();
    void decodeFileUploadResponse_readsServiceShape();
    void decodeFileStatusResponse_readsLastErrorForms_data();
    void decodeFileStatusResponse_readsLastErrorForms();
    void integers_fitIn64BitsExactly_data();
    void integers_fitIn64BitsExactly();
    void decode_rejectsWholeBodyNamingKeyAndReason_data();
    void decode_rejectsWholeBodyNamingKeyAndReason();
    void decode_reportsFirstViolationOnly();
    void fileListing_oddOptionalMember_isLeftOutAndTheEntryKept_data();
    void fileListing_oddOptionalMember_isLeftOutAndTheEntryKept();
    void storeListing_oddFileCounts_isLeftOutAndTheStoreKept();
    void profileListing_nameNotUtf8_isShownWithReplacementCharacters();
    void errorMessageFromBody_readsOnlyErrorObjectMessage_data();
    void errorMessageFromBody_readsOnlyErrorObjectMessage();
};

// One store with every member the service sends and one with the bare minimum; members the record
// does not model, such as expires_after or metadata, must not disturb the read.
void ResponseFormatsTest::decodeVectorStoresResponse_readsServiceShapes()
{
    const QByteArray body = R"({
      "object": "list",
      "data": [
        {
          "id": "vs_abc123",
          "object": "vector_store",
          "created_at": 1699061776,
          "name": "Support FAQ",
          "description": null,
          "usage_bytes": 139920,
          "file_counts": {"in_progress": 1, "completed": 3, "failed": 0, "cancelled": 0, "total": 4},
          "status": "completed",
          "expires_after": {"anchor": "last_active_at", "days": 7},
          "expires_at": null,
          "last_active_at": 1699061776,
          "metadata": {}
        },
        {
          "id": "vs_unnamed",
          "object": "vector_store",
          "created_at": -5,
          "name": null,
          "usage_bytes": 0
        }
      ],
      "first_id": "vs_abc123",
      "last_id": "vs_unnamed",
      "has_more": true
    })";

    const auto result = decodeVectorStoresResponse(body);
    QVERIFY2(result.ok(), qPrintable(result.error().description));
    QCOMPARE(result->object, QStringLiteral("list"));
    QCOMPARE(result->firstId, std::optional<QString>(QStringLiteral("vs_abc123")));
    QCOMPARE(result->lastId, std::optional<QString>(QStringLiteral("vs_unnamed")));
    QCOMPARE(result->hasMore, true);
    QCOMPARE(result->data.size(), 2);

    const StoreData &named = result->data.at(0);
    QCOMPARE(named.id, QStringLiteral("vs_abc123"));
    QCOMPARE(named.object, QStringLiteral("vector_store"));
    QCOMPARE(named.createdAt, 1699061776);
    QCOMPARE(named.name, QStringLiteral("Support FAQ"));
    QCOMPARE(named.usageBytes, 139920);
    QCOMPARE(named.status, std::optional<QString>(QStringLiteral("completed")));
    QVERIFY(named.fileCounts.has_value());
    QCOMPARE(named.fileCounts->inProgress, 1);
    QCOMPARE(named.fileCounts->completed, 3);
    QCOMPARE(named.fileCounts->failed, 0);
    QCOMPARE(named.fileCounts->cancelled, 0);
    QCOMPARE(named.fileCounts->total, 4);

    // A store never named comes with a null name and reads with the empty one.
    const StoreData &unnamed = result->data.at(1);
    QCOMPARE(unnamed.name, QString());
    // A negative timestamp is still a valid integer and is kept as given.
    QCOMPARE(unnamed.createdAt, -5);
    // Absent status and file_counts stay unset instead of taking defaults.
    QCOMPARE(unnamed.status, std::nullopt);
    QVERIFY(!unnamed.fileCounts.has_value());
}

// Both rows hold an empty page; first_id and last_id given as null or left out must read the same,
// as nullopt.
void ResponseFormatsTest::decodeVectorStoresResponse_acceptsNullOrAbsentIdsOfEmptyList_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::newRow("null ids") << QByteArray(
        R"({"object":"list","data":[],"first_id":null,"last_id":null,"has_more":false})");
    QTest::newRow("absent ids") << QByteArray(R"({"object":"list","data":[],"has_more":false})");
}

void ResponseFormatsTest::decodeVectorStoresResponse_acceptsNullOrAbsentIdsOfEmptyList()
{
    QFETCH(QByteArray, body);
    const auto result = decodeVectorStoresResponse(body);
    QVERIFY2(result.ok(), qPrintable(result.error().description));
    QVERIFY(result->data.isEmpty());
    QCOMPARE(result->firstId, std::nullopt);
    QCOMPARE(result->lastId, std::nullopt);
    QCOMPARE(result->hasMore, false);
}

// Two store files covering optional members in present, null and absent forms: a completed file
// without an error, and a failed one whose last_error is the service's error object.
void ResponseFormatsTest::decodeVectorFilesResponse_readsServiceShapes()
{
    const QByteArray body = R"({
      "object": "list",
      "data": [
        {
          "id": "file-ok",
          "object": "vector_store.file",
          "usage_bytes": 1234,
          "created_at": 1699061776,
          "vector_store_id": "vs_abc123",
          "status": "completed",
          "last_error": null,
          "chunking_strategy": {"type": "static", "static": {"max_chunk_size_tokens": 800, "chunk_overlap_tokens": 400}},
          "attributes": {}
        },
        {
          "id": "file-failed",
          "object": "vector_store.file",
          "usage_bytes": 0,
          "created_at": 1699061777,
          "vector_store_id": "vs_abc123",
          "status": "failed",
          "last_error": {"code": "unsupported_file", "message": "The file type is not supported."},
          "processing_state": "done",
          "batch_id": "vsfb_1"
        }
      ],
      "first_id": "file-ok",
      "last_id": "file-failed",
      "has_more": false
    })";

    const auto result = decodeVectorFilesResponse(body);
    QVERIFY2(result.ok(), qPrintable(result.error().description));
    QCOMPARE(result->object, QStringLiteral("list"));
    QCOMPARE(result->firstId, std::optional<QString>(QStringLiteral("file-ok")));
    QCOMPARE(result->lastId, std::optional<QString>(QStringLiteral("file-failed")));
    QCOMPARE(result->hasMore, false);
    QCOMPARE(result->data.size(), 2);

    const FileData &ok = result->data.at(0);
    QCOMPARE(ok.id, QStringLiteral("file-ok"));
    QCOMPARE(ok.object, QStringLiteral("vector_store.file"));
    QCOMPARE(ok.createdAt, 1699061776);
    QCOMPARE(ok.vectorStoreId, QStringLiteral("vs_abc123"));
    QCOMPARE(ok.status, std::optional<QString>(QStringLiteral("completed")));
    QCOMPARE(ok.usageBytes, std::optional<qint64>(1234));
    // A null last_error reads as unset, the same as an absent one.
    QCOMPARE(ok.lastError, std::nullopt);
    QCOMPARE(ok.processingState, std::nullopt);
    QCOMPARE(ok.batchId, std::nullopt);
    // chunking_strategy is kept as raw JSON, so nested values are reached through QJsonObject
    // rather than typed fields.
    QVERIFY(ok.chunkingStrategy);
    QCOMPARE(ok.chunkingStrategy->value(QStringLiteral("static"))
                 .toObject()
                 .value(QStringLiteral("max_chunk_size_tokens"))
                 .toInteger(),
             800);
    // An empty attributes object is present and empty, unlike the absent attributes of the second
    // entry.
    QCOMPARE(ok.attributes, std::optional<QJsonObject>(QJsonObject()));

    const FileData &failed = result->data.at(1);
    QCOMPARE(failed.status, std::optional<QString>(QStringLiteral("failed")));
    // From the last_error object only the message text is kept; the code is not.
    QCOMPARE(failed.lastError, std::optional<QString>(QStringLiteral("The file type is not supported.")));
    QCOMPARE(failed.processingState, std::optional<QString>(QStringLiteral("done")));
    QCOMPARE(failed.batchId, std::optional<QString>(QStringLiteral("vsfb_1")));
    QCOMPARE(failed.chunkingStrategy, std::nullopt);
    QCOMPARE(failed.attributes, std::nullopt);
}

// Each row gives the extra members of one store-file entry and the status, usage_bytes and
// last_error it should yield; null and absent both give an unset value.
void ResponseFormatsTest::decodeVectorFilesResponse_optionalMembers_data()
{
    QTest::addColumn<QByteArray>("members");
    QTest::addColumn<std::optional<QString>>("status");
    QTest::addColumn<std::optional<qint64>>("usageBytes");
    QTest::addColumn<std::optional<QString>>("lastError");

    const std::optional<QString> noText;
    const std::optional<qint64> noNumber;
    QTest::newRow("all absent") << QByteArray() << noText << noNumber << noText;
    QTest::newRow("usage null, status absent") << QByteArray(R"("usage_bytes":null)") << noText << noNumber << noText;
    // A null status gives nullopt while usage_bytes in the same entry still reads.
    QTest::newRow("status null") << QByteArray(R"("status":null,"usage_bytes":7)") << noText << std::optional<qint64>(7)
                                 << noText;
    QTest::newRow("last_error as text") << QByteArray(R"("status":"failed","last_error":"boom")")
                                        << std::optional<QString>(QStringLiteral("failed")) << noNumber
                                        << std::optional<QString>(QStringLiteral("boom"));
    QTest::newRow("last_error as object") << QByteArray(R"("last_error":{"code":"server_error","message":"Oops"})")
                                          << noText << noNumber << std::optional<QString>(QStringLiteral("Oops"));
    // Keys are case-sensitive, so Status is not the status member; neither unknown member fails
    // the read or sets a field.
    QTest::newRow("unknown members ignored")
        << QByteArray(R"("Status":5,"extra":[1,{"a":null}])") << noText << noNumber << noText;
}

void ResponseFormatsTest::decodeVectorFilesResponse_optionalMembers()
{
    QFETCH(QByteArray, members);
    QFETCH(std::optional<QString>, status);
    QFETCH(std::optional<qint64>, usageBytes);
    QFETCH(std::optional<QString>, lastError);

    const auto result = decodeVectorFilesResponse(fileListing(members));
    QVERIFY2(result.ok(), qPrintable(result.error().description));
    QCOMPARE(result->firstId, std::nullopt);
    QCOMPARE(result->lastId, std::nullopt);
    QCOMPARE(result->data.size(), 1);
    QCOMPARE(result->data.at(0).status, status);
    QCOMPARE(result->data.at(0).usageBytes, usageBytes);
    QCOMPARE(result->data.at(0).lastError, lastError);
}

// A profile file in the service's full shape; first_id is null while last_id is set, so each page
// id is read on its own.
void ResponseFormatsTest::decodeProfileFilesResponse_readsServiceShapes()
{
    const QByteArray body = R"({
      "object": "list",
      "data": [
        {
          "id": "file-abc123",
          "object": "file",
          "bytes": 120000,
          "created_at": 1677610602,
          "expires_at": null,
          "filename": "salesOverview.pdf",
          "purpose": "assistants",
          "status": "processed",
          "status_details": null
        }
      ],
      "first_id": null,
      "last_id": "file-abc123",
      "has_more": false
    })";

    const auto result = decodeProfileFilesResponse(body);
    QVERIFY2(result.ok(), qPrintable(result.error().description));
    QCOMPARE(result->firstId, std::nullopt);
    QCOMPARE(result->lastId, std::optional<QString>(QStringLiteral("file-abc123")));
    QCOMPARE(result->hasMore, false);
    QCOMPARE(result->data.size(), 1);
    const ProfileFileData &file = result->data.at(0);
    QCOMPARE(file.id, QStringLiteral("file-abc123"));
    QCOMPARE(file.object, QStringLiteral("file"));
    QCOMPARE(file.filename, QStringLiteral("salesOverview.pdf"));
    QCOMPARE(file.purpose, QStringLiteral("assistants"));
    QCOMPARE(file.bytes, 120000);
    QCOMPARE(file.createdAt, 1677610602);

    // An empty page without first_id or last_id is still accepted.
    const auto empty = decodeProfileFilesResponse(R"({"object":"list","data":[],"has_more":false})");
    QVERIFY2(empty.ok(), qPrintable(empty.error().description));
    QVERIFY(empty->data.isEmpty());
}

void ResponseFormatsTest::decodeFileUploadResponse_readsServiceShape()
{
    // The escaped quotes in the filename must come back as literal quote characters.
    const auto result =
        decodeFileUploadResponse(R"({"id":"file-new","object":"file","bytes":11,"created_at":1700000000,)"
                                 R"("expires_at":null,"filename":"notes \"1\".txt","purpose":"assistants",)"
                                 R"("status":"processed","status_details":null})");
    QVERIFY2(result.ok(), qPrintable(result.error().description));
    QCOMPARE(result->id, QStringLiteral("file-new"));
    QCOMPARE(result->object, QStringLiteral("file"));
    QCOMPARE(result->bytes, 11);
    QCOMPARE(result->createdAt, 1700000000);
    QCOMPARE(result->filename, QStringLiteral("notes \"1\".txt"));
    QCOMPARE(result->purpose, QStringLiteral("assistants"));
}

// Each last_error member is written with its leading comma, so the absent row can add nothing at
// all.
void ResponseFormatsTest::decodeFileStatusResponse_readsLastErrorForms_data()
{
    QTest::addColumn<QByteArray>("lastErrorMember");
    QTest::addColumn<std::optional<QString>>("lastError");
    QTest::newRow("absent") << QByteArray() << std::optional<QString>();
    QTest::newRow("null") << QByteArray(R"(,"last_error":null)") << std::optional<QString>();
    QTest::newRow("text") << QByteArray(R"(,"last_error":"too large")")
                          << std::optional<QString>(QStringLiteral("too large"));
    QTest::newRow("object") << QByteArray(R"(,"last_error":{"code":"invalid_file","message":"bad"})")
                            << std::optional<QString>(QStringLiteral("bad"));
}

void ResponseFormatsTest::decodeFileStatusResponse_readsLastErrorForms()
{
    QFETCH(QByteArray, lastErrorMember);
    QFETCH(std::optional<QString>, lastError);

    // The status body stays open until the row's member is appended, then gets its closing brace.
    const QByteArray body = R"({"id":"file-1","object":"vector_store.file","created_at":3,"vector_store_id":"vs_9",)"
                            R"("status":"in_progress","usage_bytes":0)" +
                            lastErrorMember + "}";
    const auto result = decodeFileStatusResponse(body);
    QVERIFY2(result.ok(), qPrintable(result.error().description));
    QCOMPARE(result->id, QStringLiteral("file-1"));
    QCOMPARE(result->object, QStringLiteral("vector_store.file"));
    QCOMPARE(result->createdAt, 3);
    QCOMPARE(result->vectorStoreId, QStringLiteral("vs_9"));
    QCOMPARE(result->status, std::optional<QString>(QStringLiteral("in_progress")));
    QCOMPARE(result->lastError, lastError);
}

// Number text placed unquoted in the bytes member of a profile file, with the 64-bit value each
// must yield.
void ResponseFormatsTest::integers_fitIn64BitsExactly_data()
{
    QTest::addColumn<QByteArray>("number");
    QTest::addColumn<qint64>("expected");
    QTest::newRow("zero") << QByteArray("0") << qint64(0);
    QTest::newRow("negative") << QByteArray("-86400") << qint64(-86400);
    QTest::newRow("largest") << QByteArray("9223372036854775807") << std::numeric_limits<qint64>::max();
    QTest::newRow("smallest") << QByteArray("-9223372036854775808") << std::numeric_limits<qint64>::min();
    // 9007199254740993 is 2^53 + 1, which a double cannot hold; the match must be exact, so a
    // value rounded to the nearest double, 9007199254740992, would fail this row.
    QTest::newRow("above 2^53, exact") << QByteArray("9007199254740993") << qint64(9007199254740993LL);
    // Fraction digits or an exponent are accepted when the value is whole: 42.0 gives 42 and 1e3
    // gives 1000.
    QTest::newRow("whole value with fraction digits") << QByteArray("42.0") << qint64(42);
    QTest::newRow("exponent") << QByteArray("1e3") << qint64(1000);
}

void ResponseFormatsTest::integers_fitIn64BitsExactly()
{
    QFETCH(QByteArray, number);
    QFETCH(qint64, expected);
    const auto result =
        decodeProfileFilesResponse(R"({"object":"list","has_more":false,"data":[{"id":"f","object":"file",)"
                                   R"("filename":"a","purpose":"p","created_at":0,"bytes":)" +
                                   number + "}]}");
    QVERIFY2(result.ok(), qPrintable(result.error().description));
    QCOMPARE(result->data.at(0).bytes, expected);
}

// Each row breaks one optional member of the first entry and gives the note the repair line must
// end with.
void ResponseFormatsTest::fileListing_oddOptionalMember_isLeftOutAndTheEntryKept_data()
{
    QTest::addColumn<QByteArray>("members");
    QTest::addColumn<QString>("note");

    QTest::newRow("last_error a number")
        << QByteArray(R"("status":"failed","last_error":5,"usage_bytes":3)")
        << QStringLiteral("Key 'data[0].last_error': expected a string or an object, found a number, left out");
    QTest::newRow("status a bool") << QByteArray(R"("status":true,"last_error":"boom","usage_bytes":3)")
                                   << QStringLiteral("Key 'data[0].status': expected a string, found a bool, left out");
    // A fraction makes usage_bytes no integer, though 42.0 in the integer rows counts as whole.
    QTest::newRow("usage_bytes with fraction")
        << QByteArray(R"("status":"failed","last_error":"boom","usage_bytes":1.5)")
        << QStringLiteral("Key 'data[0].usage_bytes': expected an integer, found a number with a fraction, left out");
    QTest::newRow("usage_bytes as text")
        << QByteArray(R"("status":"failed","last_error":"boom","usage_bytes":"3")")
        << QStringLiteral("Key 'data[0].usage_bytes': expected an integer, found a string, left out");
}

void ResponseFormatsTest::fileListing_oddOptionalMember_isLeftOutAndTheEntryKept()
{
    QFETCH(QByteArray, members);
    QFETCH(QString, note);
    LogCapture log;
    // The odd entry first, then an ordinary one that must come through untouched.
    QByteArray body = fileListing(members);
    // Appends a second, ordinary entry by replacing the text where the first entry closes and
    // has_more begins, which occurs once in the listing.
    body.replace(R"(}],"has_more")",
                 R"(},{"id":"file-2","object":"vector_store.file","created_at":2,"vector_store_id":"vs_1",)"
                 R"("status":"completed","usage_bytes":9}],"has_more")");

    const auto result = decodeVectorFilesResponse(body);
    QVERIFY2(result.ok(), qPrintable(result.ok() ? QString() : result.error().description));
    QCOMPARE(result->data.size(), 2);
    const FileData &odd = result->data.at(0);
    QCOMPARE(odd.id, QStringLiteral("file-1"));
    // Only the odd member is lost.
    const QString oddKey = note.section(QLatin1Char('\''), 1, 1).section(QLatin1Char('.'), 1);
    // Only the member named in the note is unset; the other two optional members of the same entry
    // must survive.
    QCOMPARE(odd.status.has_value(), oddKey != QLatin1String("status"));
    QCOMPARE(odd.lastError.has_value(), oddKey != QLatin1String("last_error"));
    QCOMPARE(odd.usageBytes.has_value(), oddKey != QLatin1String("usage_bytes"));
    QCOMPARE(result->data.at(1).usageBytes, std::optional<qint64>(9));
    QCOMPARE(result->data.at(1).status, std::optional<QString>(QStringLiteral("completed")));
    // Exactly one DEBUG line, with the singular wording for a single repair.
    QCOMPARE(log.linesStartingWith(QStringLiteral("DEBUG: ")),
             QStringList{QStringLiteral("DEBUG: Answer read in part, 1 problem repaired: ") + note});
}

// Entries 0 and 2 each carry two wrongly typed optional members, four repairs on one page, while
// entry 1 between them must read normally.
void ResponseFormatsTest::storeListing_oddFileCounts_isLeftOutAndTheStoreKept()
{
    LogCapture log;
    const QByteArray odd = R"({"id":"vs_1","object":"vector_store","created_at":1,"name":"n","usage_bytes":0,)"
                           R"("status":7,"file_counts":[]})";
    const QByteArray plain = R"({"id":"vs_2","object":"vector_store","created_at":1,"name":"m","usage_bytes":0,)"
                             R"("status":"completed"})";
    const auto result = decodeVectorStoresResponse(R"({"object":"list","has_more":false,"data":[)" + odd + "," + plain +
                                                   "," + odd + "]}");
    // Wrongly typed optional members leave the page readable, and all three entries stay.
    QVERIFY(result.ok());
    QCOMPARE(result->data.size(), 3);
    QVERIFY(!result->data.at(0).fileCounts);
    QVERIFY(!result->data.at(0).status);
    QCOMPARE(result->data.at(1).status, std::optional<QString>(QStringLiteral("completed")));
    // One line for the page, however many entries were odd.
    const QStringList lines = log.linesStartingWith(QStringLiteral("DEBUG: "));
    QCOMPARE(lines.size(), 1);
    // Here the line names the first three repairs in reading order and folds the rest into a
    // count: four repairs show three and end with and 1 more.
    QVERIFY2(lines.first().startsWith(
                 QStringLiteral("DEBUG: Answer read in part, 4 problems repaired: Key 'data[0].status': expected a "
                                "string, found a number, left out; Key 'data[0].file_counts': expected an object, "
                                "found an array, left out; Key 'data[2].status'")),
             qPrintable(lines.first()));
    QVERIFY(lines.first().endsWith(QStringLiteral("; and 1 more")));
}

// The first filename holds two byte runs that are not UTF-8, each becoming one U+FFFD; the second
// is valid UTF-8 and must come through with its accented letters unchanged.
void ResponseFormatsTest::profileListing_nameNotUtf8_isShownWithReplacementCharacters()
{
    LogCapture log;
    const QByteArray body = "{\"object\":\"list\",\"has_more\":false,\"data\":["
                            "{\"id\":\"f1\",\"object\":\"file\",\"filename\":\"a\xC3"
                            "(b\xFF.txt\",\"purpose\":\"p\","
                            "\"bytes\":1,\"created_at\":0},"
                            "{\"id\":\"f2\",\"object\":\"file\",\"filename\":\"r\xC3\xA9sum\xC3\xA9.txt\","
                            "\"purpose\":\"p\",\"bytes\":2,\"created_at\":0}]}";
    const auto result = decodeProfileFilesResponse(body);
    QVERIFY2(result.ok(), qPrintable(result.ok() ? QString() : result.error().description));
    QCOMPARE(result->data.size(), 2);
    QCOMPARE(result->data.at(0).filename, QStringLiteral("a\uFFFD(b\uFFFD.txt"));
    QCOMPARE(result->data.at(1).filename, QStringLiteral("r\u00E9sum\u00E9.txt"));
    // Both bad runs in the one filename count as a single repair, named once for the page.
    QCOMPARE(log.linesStartingWith(QStringLiteral("DEBUG: ")),
             QStringList{QStringLiteral("DEBUG: Answer read in part, 1 problem repaired: text that is not UTF-8, "
                                        "shown with replacement characters")});

    // Bad bytes do not make a broken page readable.
    QVERIFY(!decodeProfileFilesResponse("{\"object\":\"list\",\"data\":[{\"id\":\"\xFF\"}]}").ok());
}

// Bodies each reader must reject, with the expected error code and the description naming the key
// path and what was found there.
void ResponseFormatsTest::decode_rejectsWholeBodyNamingKeyAndReason_data()
{
    QTest::addColumn<Kind>("kind");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("description");

    // Codes are kept as plain ints in the table and widened to qint64 before comparing with the
    // error's code.
    const int missing = int(DecodingErrorCode::keyNotFound);
    const int null = int(DecodingErrorCode::valueNotFound);
    const int type = int(DecodingErrorCode::typeMismatch);

    // store and profileFile lack their closing brace so rows can append members; where a row
    // repeats a key already present, such as usage_bytes, name or id, the expected description
    // shows the appended value is the one read.
    const QByteArray store = R"({"id":"vs_1","object":"vector_store","created_at":1,"name":"n","usage_bytes":0)";
    const QByteArray storeList = R"({"object":"list","first_id":"vs_1","last_id":"vs_1","has_more":false,"data":[)";
    const QByteArray profileFile = R"({"id":"f","object":"file","filename":"a","purpose":"p","created_at":0)";
    const QByteArray profileList = R"({"object":"list","has_more":false,"data":[)";

    // Text that is not JSON, and an empty body, fail with dataCorrupted, and only the prefix of
    // the description is fixed.
    QTest::newRow("not JSON") << Kind::vectorStores << QByteArray("<html>Bad gateway</html>")
                              << int(DecodingErrorCode::dataCorrupted)
                              << QStringLiteral("The body is not valid JSON: ");
    QTest::newRow("empty body") << Kind::fileUpload << QByteArray() << int(DecodingErrorCode::dataCorrupted)
                                << QStringLiteral("The body is not valid JSON: ");
    QTest::newRow("array body") << Kind::vectorFiles << QByteArray("[]") << type
                                << QStringLiteral("The body: expected an object, found an array");
    // A service error answer to a listing fails at object, the first required member, instead of
    // being read as an empty page.
    QTest::newRow("error body of a listing")
        << Kind::vectorFiles
        << QByteArray(R"({"error":{"message":"Incorrect API key provided","type":"invalid_request_error"}})") << missing
        << QStringLiteral("Key 'object': required key is missing");
    // Key names match exactly: Object does not stand for object.
    QTest::newRow("keys are case-sensitive")
        << Kind::profileFiles << QByteArray(R"({"Object":"list","data":[],"has_more":false})") << missing
        << QStringLiteral("Key 'object': required key is missing");
    QTest::newRow("data not an array") << Kind::profileFiles
                                       << QByteArray(R"({"object":"list","data":{},"has_more":false})") << type
                                       << QStringLiteral("Key 'data': expected an array, found an object");
    // A null entry is reported as valueNotFound, not as a type mismatch.
    QTest::newRow("null element") << Kind::profileFiles << QByteArray(profileList + "null]}") << null
                                  << QStringLiteral("Key 'data[0]': expected an object, found null");
    // has_more must be a real bool; neither the text false nor the number 0 passes.
    QTest::newRow("has_more as text") << Kind::profileFiles
                                      << QByteArray(R"({"object":"list","data":[],"has_more":"false"})") << type
                                      << QStringLiteral("Key 'has_more': expected a bool, found a string");
    QTest::newRow("has_more as number") << Kind::vectorStores
                                        << QByteArray(R"({"object":"list","data":[],"has_more":0})") << type
                                        << QStringLiteral("Key 'has_more': expected a bool, found a number");
    QTest::newRow("store usage_bytes as text")
        << Kind::vectorStores << QByteArray(storeList + store + "}," + store + R"(,"usage_bytes":"12"}]})") << type
        << QStringLiteral("Key 'data[1].usage_bytes': expected an integer, found a string");
    // name may be null, as the unnamed store shows, but it may not be absent.
    QTest::newRow("store name absent")
        << Kind::vectorStores
        << QByteArray(storeList + R"({"id":"vs_1","object":"vector_store","created_at":1,"usage_bytes":0}]})")
        << missing << QStringLiteral("Key 'data[0].name': required key is missing");
    QTest::newRow("store name a number") << Kind::vectorStores << QByteArray(storeList + store + R"(,"name":5}]})")
                                         << type
                                         << QStringLiteral("Key 'data[0].name': expected a string, found a number");
    QTest::newRow("store id null") << Kind::vectorStores << QByteArray(storeList + store + R"(,"id":null}]})") << null
                                   << QStringLiteral("Key 'data[0].id': expected a string, found null");
    // An empty file_counts object fails at in_progress, so that count is checked before the
    // others; the next row shows total is required too.
    QTest::newRow("store file_counts empty")
        << Kind::vectorStores << QByteArray(storeList + store + R"(,"file_counts":{}}]})") << missing
        << QStringLiteral("Key 'data[0].file_counts.in_progress': required key is missing");
    QTest::newRow("store file_counts without total")
        << Kind::vectorStores
        << QByteArray(storeList + store +
                      R"(,"file_counts":{"in_progress":0,"completed":1,"failed":0,"cancelled":0}}]})")
        << missing << QStringLiteral("Key 'data[0].file_counts.total': required key is missing");
    QTest::newRow("store first_id a number")
        << Kind::vectorStores << QByteArray(R"({"object":"list","data":[],"first_id":1,"has_more":false})") << type
        << QStringLiteral("Key 'first_id': expected a string, found a number");
    // A last_error object must carry a string message; a code alone is not enough.
    QTest::newRow("file last_error object without message")
        << Kind::vectorFiles << fileListing(R"("last_error":{"code":"server_error"})") << missing
        << QStringLiteral("Key 'data[0].last_error.message': required key is missing");
    QTest::newRow("file last_error message null")
        << Kind::vectorFiles << fileListing(R"("last_error":{"code":"x","message":null})") << null
        << QStringLiteral("Key 'data[0].last_error.message': expected a string, found null");
    // vector_store_id is required in listing entries, as it is in the single status read.
    QTest::newRow("file vector_store_id absent")
        << Kind::vectorFiles
        << QByteArray(R"({"object":"list","has_more":true,"data":[{"id":"f","object":"o","created_at":1}]})") << missing
        << QStringLiteral("Key 'data[0].vector_store_id': required key is missing");
    QTest::newRow("file first_id a number")
        << Kind::vectorFiles << QByteArray(R"({"object":"list","data":[],"first_id":7,"has_more":false})") << type
        << QStringLiteral("Key 'first_id': expected a string, found a number");
    QTest::newRow("bytes as text") << Kind::profileFiles << QByteArray(profileList + profileFile + R"(,"bytes":"1"}]})")
                                   << type
                                   << QStringLiteral("Key 'data[0].bytes': expected an integer, found a string");
    // 9223372036854775808 is one above the largest qint64 and is refused, not clamped.
    QTest::newRow("bytes just above 64 bits")
        << Kind::profileFiles << QByteArray(profileList + profileFile + R"(,"bytes":9223372036854775808}]})") << type
        << QStringLiteral("Key 'data[0].bytes': expected an integer, found a number outside the 64-bit range");
    // -1e30 is a valid JSON number but lies far below the smallest qint64.
    QTest::newRow("bytes far below 64 bits")
        << Kind::profileFiles << QByteArray(profileList + profileFile + R"(,"bytes":-1e30}]})") << type
        << QStringLiteral("Key 'data[0].bytes': expected an integer, found a number outside the 64-bit range");
    QTest::newRow("upload without id")
        << Kind::fileUpload
        << QByteArray(R"({"object":"file","bytes":1,"created_at":1,"filename":"a","purpose":"assistants"})") << missing
        << QStringLiteral("Key 'id': required key is missing");
    QTest::newRow("upload purpose null")
        << Kind::fileUpload
        << QByteArray(R"({"id":"f","object":"file","bytes":1,"created_at":1,"filename":"a","purpose":null})") << null
        << QStringLiteral("Key 'purpose': expected a string, found null");
    QTest::newRow("status vector_store_id null")
        << Kind::fileStatus << QByteArray(R"({"id":"f","object":"o","created_at":1,"vector_store_id":null})") << null
        << QStringLiteral("Key 'vector_store_id': expected a string, found null");
    // An array is neither form last_error may take, so here the body is rejected, whereas a file
    // listing only left out a last_error given as a number.
    QTest::newRow("status last_error a list")
        << Kind::fileStatus
        << QByteArray(R"({"id":"f","object":"o","created_at":1,"vector_store_id":"v","last_error":[]})") << type
        << QStringLiteral("Key 'last_error': expected a string or an object, found an array");
}

void ResponseFormatsTest::decode_rejectsWholeBodyNamingKeyAndReason()
{
    QFETCH(Kind, kind);
    QFETCH(QByteArray, body);
    QFETCH(int, code);
    QFETCH(QString, description);

    // Each row must fail with the DecodingError domain and exactly the listed code.
    const auto error = decodeError(kind, body);
    QVERIFY(error.has_value());
    QCOMPARE(error->domain, QStringLiteral("DecodingError"));
    QCOMPARE(error->code, qint64(code));
    // The parser's own wording follows the prefix of a body that is not JSON at all.
    if (code == int(DecodingErrorCode::dataCorrupted))
        QVERIFY2(error->description.startsWith(description) && error->description.size() > description.size(),
                 qPrintable(error->description));
    else
        QCOMPARE(error->description, description);
}

void ResponseFormatsTest::decode_reportsFirstViolationOnly()
{
    // Entry 0 is fine, entries 1 and 2 are broken, and the page itself lacks "has_more": the
    // reader stops at the first violation in reading order and nothing of the page is kept.
    const QByteArray body = R"({"object":"list","data":[)"
                            R"({"id":"a","object":"o","created_at":1,"vector_store_id":"v"},)"
                            R"({"id":"b","object":"o","created_at":"1","vector_store_id":"v"},)"
                            R"({"id":3,"object":"o","created_at":1,"vector_store_id":"v"}]})";
    const auto result = decodeVectorFilesResponse(body);
    QVERIFY(!result.ok());
    // Entry 2's id and the page's missing has_more are also wrong, yet entry 1 is reported, so
    // has_more is not checked before the data array.
    QCOMPARE(result.error().description,
             QStringLiteral("Key 'data[1].created_at': expected an integer, found a string"));
}

// Only a string message inside a top-level error object counts; every other shape gives nullopt.
void ResponseFormatsTest::errorMessageFromBody_readsOnlyErrorObjectMessage_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<std::optional<QString>>("message");

    QTest::newRow("service error") << QByteArray(
                                          R"({"error":{"message":"Invalid purpose","type":"invalid_request_error",)"
                                          R"("param":"purpose","code":null}})")
                                   << std::optional<QString>(QStringLiteral("Invalid purpose"));
    // An empty message is still a message and comes back as an empty string, not as nullopt.
    QTest::newRow("empty message") << QByteArray(R"({"error":{"message":""}})") << std::optional<QString>(QString());
    QTest::newRow("html") << QByteArray("<html><body>502</body></html>") << std::optional<QString>();
    QTest::newRow("empty body") << QByteArray() << std::optional<QString>();
    // A top-level array is not searched, even when its element has the right shape.
    QTest::newRow("array") << QByteArray(R"([{"error":{"message":"x"}}])") << std::optional<QString>();
    QTest::newRow("error is text") << QByteArray(R"({"error":"nope"})") << std::optional<QString>();
    QTest::newRow("message a number") << QByteArray(R"({"error":{"message":404}})") << std::optional<QString>();
    // A message outside an error object is ignored.
    QTest::newRow("message at top level") << QByteArray(R"({"message":"x"})") << std::optional<QString>();
}

void ResponseFormatsTest::errorMessageFromBody_readsOnlyErrorObjectMessage()
{
    QFETCH(QByteArray, body);
    QFETCH(std::optional<QString>, message);
    QCOMPARE(errorMessageFromBody(body), message);
}

QTEST_GUILESS_MAIN(ResponseFormatsTest)
#include "responseformats.moc"
