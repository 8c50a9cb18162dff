// One paged listing against page sequences a server may send: where it stops, what it lists, which
// answers it applies, and what a refused answer fails as.

#include "api/PagedListing.h"

#include "LogCapture.h"
#include "api/AnswerError.h"
#include "api/HttpClient.h"
#include "api/LoadingFlag.h"

#include <QTest>

namespace {

// A page written as "ids;last id;more|end", e.g. "a,b,c;c;more". An empty last id is an absent one.
PagedListing::Page page(const QString &text)
{
    // The text must hold three ';' parts, or the at() calls below read past the list. For example
    // "a,b,c;c;more" gives ids a, b, c with first id a, last id c and more to come, and ";;end"
    // gives no ids, no first or last id and no more.
    const QStringList parts = text.split(QLatin1Char(';'));
    PagedListing::Page result;
    // Split would turn an empty part into one empty id, so an empty part is kept as no ids.
    if (!parts.at(0).isEmpty())
        result.ids = parts.at(0).split(QLatin1Char(','));
    if (!result.ids.isEmpty())
        result.firstId = result.ids.first();
    if (!parts.at(1).isEmpty())
        result.lastId = parts.at(1);
    // Any third part other than "more" counts as the end.
    result.hasMore = parts.at(2) == QLatin1String("more");
    return result;
}

} // namespace

class PagedListingTest final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void pageSequence_data();
    void pageSequence();
    void outdatedAnswer_lowersOnlyAFlagItStillHolds();
    void nextPagesWithoutTheirOwnFlag_continueTheFirstRequest();
    void cursorAskedBefore_isNotAskedAgain();
    void answerFailure_data();
    void answerFailure();
};

void PagedListingTest::pageSequence_data()
{
    QTest::addColumn<QStringList>("pages");
    QTest::addColumn<int>("maxPages");
    QTest::addColumn<QStringList>("cursors"); // the after= values asked, in order
    QTest::addColumn<QStringList>("listed");
    QTest::addColumn<QString>("stopLine"); // empty: the service's own end

    // Every stop row expects exactly this prefix followed by the reason the listing logged.
    const QString stop = QStringLiteral("DEBUG: Stopped paging test files: ");
    QTest::newRow("normal end") << QStringList{"a,b;b;more", "c,d;d;more", "e;e;end"} << 2000 << QStringList{"b", "d"}
                                << QStringList{"a", "b", "c", "d", "e"} << QString();
    QTest::newRow("one page") << QStringList{"a,b;b;end"} << 2000 << QStringList() << QStringList{"a", "b"}
                              << QString();
    QTest::newRow("empty list") << QStringList{";;end"} << 2000 << QStringList() << QStringList() << QString();
    // The second page brings only ids already shown, so the listing stops after it and the third
    // page is never asked; the cursor c is asked once.
    QTest::newRow("same page again and again")
        << QStringList{"a,b,c;c;more", "a,b,c;c;more", "a,b,c;c;more"} << 2000 << QStringList{"c"}
        << QStringList{"a", "b", "c"} << stop + QStringLiteral("a page with more to come brought no new id");
    // The third page brings the new id c but names a as its cursor, which was the first cursor
    // asked, so c is listed and paging stops there.
    QTest::newRow("cursor repeats with new ids")
        << QStringList{"a;a;more", "b;b;more", "c;a;more", "d;d;end"} << 2000 << QStringList{"a", "b"}
        << QStringList{"a", "b", "c"} << stop + QStringLiteral("the cursor 'a' was asked before");
    // The empty page gives no new id, so the page b after it is never asked.
    QTest::newRow("empty page says more")
        << QStringList{"a;a;more", ";;more", "b;b;end"} << 2000 << QStringList{"a"} << QStringList{"a"}
        << stop + QStringLiteral("a page with more to come brought no new id");
    // With more promised but no last id the listing reports no more itself, so the loop below
    // never reads the absent cursor.
    QTest::newRow("more without a cursor")
        << QStringList{"a,b;;more", "c;c;end"} << 2000 << QStringList() << QStringList{"a", "b"}
        << stop + QStringLiteral("a page with more to come gave no cursor");
    // Repeats are dropped both inside a page and across pages, and a page with at least one new id
    // counts as progress: the second page adds only c, the third only d.
    QTest::newRow("repeated ids inside and across pages")
        << QStringList{"a,a,b;b;more", "b,c,a,c;c;more", "d,d;d;end"} << 2000 << QStringList{"b", "c"}
        << QStringList{"a", "b", "c", "d"} << QString();
    // The second page holds the same ids in a new order, which counts as no new id.
    QTest::newRow("rotating pages of the same ids")
        << QStringList{"x,y,z;z;more", "y,z,x;x;more", "z,x,y;y;end"} << 2000 << QStringList{"z"}
        << QStringList{"x", "y", "z"} << stop + QStringLiteral("a page with more to come brought no new id");
    // With a limit of 3 the third page still says more, but its cursor c is never asked and the
    // stop line names the limit.
    QTest::newRow("page limit") << QStringList{"a;a;more", "b;b;more", "c;c;more", "d;d;more"} << 3
                                << QStringList{"a", "b"} << QStringList{"a", "b", "c"}
                                << stop + QStringLiteral("reached the limit of 3 pages");
    // Reaching the limit on a page that says end logs nothing, so the limit stops paging only when
    // more was promised.
    QTest::newRow("last page at the limit ends normally")
        << QStringList{"a;a;more", "b;b;more", "c;c;end"} << 3 << QStringList{"a", "b"} << QStringList{"a", "b", "c"}
        << QString();
}

void PagedListingTest::pageSequence()
{
    QFETCH(QStringList, pages);
    QFETCH(int, maxPages);
    QFETCH(QStringList, cursors);
    QFETCH(QStringList, listed);
    QFETCH(QString, stopLine);

    QList<bool> loading;
    QList<bool> loadingMore;
    // Each flag records every raise and lowering in order, so the test can count them per kind of
    // request.
    auto flag = std::make_shared<LoadingFlag>([&loading](bool on) { loading.append(on); });
    auto moreFlag = std::make_shared<LoadingFlag>([&loadingMore](bool on) { loadingMore.append(on); });
    // The first flag covers the first page and the second flag each next page, as the checks at
    // the end require.
    auto listing = std::make_shared<PagedListing>(flag, moreFlag, maxPages);

    LogCapture log;
    PagedListing::Request request = listing->startFirstPage(QStringLiteral("test files"));
    QStringList asked;
    QStringList shown;
    qsizetype served = 0;
    for (;;) {
        // A listing that asked one page too many would otherwise make at() read past the script.
        QVERIFY2(served < pages.size(), "the listing asked for a page past the end of the script");
        const PagedListing::Page answer = page(pages.at(served++));
        QVERIFY(listing->isNewest(request));
        bool hasMore = false;
        // acceptPage returns indexes into answer.ids of the ids to show and sets hasMore to
        // whether another page should be asked.
        const QList<qsizetype> kept = listing->acceptPage(request, answer, &hasMore);
        for (const qsizetype index : kept)
            shown.append(answer.ids.at(index));
        // Each request is finished before the next one starts, which leaves the flag record as one
        // raise and one lowering per request.
        listing->finish(request);
        if (!hasMore)
            break;
        // The dereference relies on hasMore: the listing reports no more when a page promises more
        // without a last id.
        const std::optional<PagedListing::Request> next = listing->startNextPage(*answer.lastId);
        if (!next)
            break;
        asked.append(next->after);
        QVERIFY(next->nextPage);
        request = *next;
    }

    QCOMPARE(asked, cursors);
    QCOMPARE(shown, listed);
    // The first page plus one per cursor asked: in the "normal end" row 2 cursors give 3 pages.
    QCOMPARE(listing->pageCount(), asked.size() + 1);
    QCOMPARE(log.linesStartingWith(QStringLiteral("DEBUG: Stopped paging")),
             stopLine.isEmpty() ? QStringList() : QStringList(stopLine));
    // Each flag rose once per request of its kind and is down at the end.
    QCOMPARE(loading, (QList<bool>{true, false}));
    // One raise and one lowering per next request, so 4 entries in the "normal end" row.
    QCOMPARE(loadingMore.size(), 2 * asked.size());
    // Rows with a single page never move the second flag, so an empty record passes.
    QVERIFY(loadingMore.isEmpty() || !loadingMore.last());
}

void PagedListingTest::outdatedAnswer_lowersOnlyAFlagItStillHolds()
{
    QList<bool> loading;
    auto flag = std::make_shared<LoadingFlag>([&loading](bool on) { loading.append(on); });
    auto moreFlag = std::make_shared<LoadingFlag>([](bool) {});
    // Two listings share the flag, as the account listings of two profiles do.
    auto listing = std::make_shared<PagedListing>(flag, moreFlag);
    auto other = std::make_shared<PagedListing>(flag, moreFlag);

    const PagedListing::Request first = listing->startFirstPage(QStringLiteral("a"));
    // Starting again while the first request is open makes the first outdated; both raised the
    // shared flag, so two raises are recorded before any answer.
    const PagedListing::Request second = listing->startFirstPage(QStringLiteral("a"));
    QVERIFY(!listing->isNewest(first));
    QVERIFY(listing->isNewest(second));
    // The later request carries the larger token.
    QVERIFY(second.token > first.token);

    // The outdated answer comes while the newer request holds the flag: it stays raised.
    listing->drop(first);
    QCOMPARE(loading, (QList<bool>{true, true}));

    // A newer listing elsewhere raised it since: an outdated answer of this one leaves it too.
    const PagedListing::Request elsewhere = other->startFirstPage(QStringLiteral("b"));
    // invalidate makes the open request outdated without starting a new one.
    listing->invalidate();
    QVERIFY(!listing->isNewest(second));
    listing->drop(second);
    // Three raises and no lowering: other raised the flag after second did, so dropping second
    // leaves it up.
    QCOMPARE(loading.size(), 3);
    QVERIFY(loading.last());

    // The holder's own outdated answer lowers it, since no newer request raised it.
    other->invalidate();
    other->drop(elsewhere);
    QCOMPARE(loading.last(), false);

    // An answer of a request that was never sent by this listing is never the newest.
    QVERIFY(!other->isNewest(PagedListing::Request{elsewhere.token + 100, false, QString()}));
}

void PagedListingTest::nextPagesWithoutTheirOwnFlag_continueTheFirstRequest()
{
    QList<bool> loading;
    auto flag = std::make_shared<LoadingFlag>([&loading](bool on) { loading.append(on); });
    // With no second flag, next pages run under the first request: they keep its token and raise
    // nothing further.
    auto listing = std::make_shared<PagedListing>(flag, nullptr);
    const PagedListing::Request first = listing->startFirstPage(QStringLiteral("stores"));
    bool hasMore = false;
    listing->acceptPage(first, page(QStringLiteral("a;a;more")), &hasMore);
    QVERIFY(hasMore);
    const std::optional<PagedListing::Request> next = listing->startNextPage(QStringLiteral("a"));
    QVERIFY(next);
    QCOMPARE(next->token, first.token);
    QVERIFY(listing->isNewest(*next));
    // Only the first request's raise is recorded; starting the next page added no entry.
    QCOMPARE(loading, QList<bool>{true});

    // A newer listing makes every page of the earlier one outdated.
    const PagedListing::Request newer = listing->startFirstPage(QStringLiteral("stores"));
    QVERIFY(!listing->isNewest(*next));
    listing->drop(*next);
    // The newer request raised the flag again, and dropping the outdated page did not lower it.
    QCOMPARE(loading, (QList<bool>{true, true}));
    // Finishing the newest request lowers the flag it raised.
    listing->finish(newer);
    QCOMPARE(loading.last(), false);
}

void PagedListingTest::cursorAskedBefore_isNotAskedAgain()
{
    auto flag = std::make_shared<LoadingFlag>([](bool) {});
    // One flag serves both kinds of request here; only the cursor record matters.
    auto listing = std::make_shared<PagedListing>(flag, flag);
    LogCapture log;
    listing->startFirstPage(QStringLiteral("test files"));
    QVERIFY(listing->startNextPage(QStringLiteral("c1")));
    // The second ask of the same cursor gives no request and logs the stop line checked below.
    QVERIFY(!listing->startNextPage(QStringLiteral("c1")));
    QCOMPARE(log.lines(),
             QStringList(QStringLiteral("DEBUG: Stopped paging test files: the cursor 'c1' was asked before")));
    // A new listing forgets the cursors of the one before.
    listing->startFirstPage(QStringLiteral("test files"));
    QVERIFY(listing->startNextPage(QStringLiteral("c1")));
}

void PagedListingTest::answerFailure_data()
{
    QTest::addColumn<int>("status"); // 0: no HTTP answer
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<bool>("transport");
    QTest::addColumn<QString>("domain"); // empty: no failure
    QTest::addColumn<qint64>("code");
    QTest::addColumn<QString>("description");

    // A JSON error body whose message the failure must carry as its description.
    const QByteArray refusal =
        R"({"error": {"message": "Incorrect API key provided.", "type": "invalid_request_error", )"
        R"("param": null, "code": "invalid_api_key"}})";
    // Both 200 and 204 give no failure, whatever the body holds.
    QTest::newRow("200 reads on") << 200 << QByteArray("{}") << false << QString() << qint64(0) << QString();
    QTest::newRow("204 reads on") << 204 << QByteArray() << false << QString() << qint64(0) << QString();
    QTest::newRow("401 with the service's message") << 401 << refusal << false << QStringLiteral("com.vestrova")
                                                    << qint64(401) << QStringLiteral("Incorrect API key provided.");
    // When the body gives no usable message, as with HTML or an empty message string, the
    // description falls back to a sentence naming the status.
    QTest::newRow("500 with a page of HTML")
        << 500 << QByteArray("<html>oops</html>") << false << QStringLiteral("com.vestrova") << qint64(500)
        << QStringLiteral("The service answered with status 500");
    QTest::newRow("404 with an empty message")
        << 404 << QByteArray(R"({"error": {"message": ""}})") << false << QStringLiteral("com.vestrova") << qint64(404)
        << QStringLiteral("The service answered with status 404");
    // Only success statuses read on; a redirect status fails with the same fallback sentence.
    QTest::newRow("302 is not a success") << 302 << QByteArray() << false << QStringLiteral("com.vestrova")
                                          << qint64(302) << QStringLiteral("The service answered with status 302");
    // With no HTTP status and a network error, the failure takes the network reply's domain, the
    // error enum value as code and the reply's error text as description.
    QTest::newRow("refused connection") << 0 << QByteArray() << true << QStringLiteral("QNetworkReply")
                                        << qint64(QNetworkReply::ConnectionRefusedError)
                                        << QStringLiteral("Connection refused");
}

void PagedListingTest::answerFailure()
{
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(bool, transport);
    QFETCH(QString, domain);
    QFETCH(qint64, code);
    QFETCH(QString, description);

    HttpResponse response;
    // A zero row leaves statusCode unset, which is how a missing HTTP answer is built.
    if (status)
        response.statusCode = status;
    response.body = body;
    if (transport) {
        response.networkError = QNetworkReply::ConnectionRefusedError;
        response.errorString = QStringLiteral("Connection refused");
    }
    // The leading :: calls the free function answerFailure rather than this test slot of the same
    // name.
    const std::optional<ServiceError> failure = ::answerFailure(response);
    // Rows with an empty domain expect no failure, and their code and description columns go
    // unused.
    if (domain.isEmpty()) {
        QVERIFY(!failure);
        return;
    }
    QVERIFY(failure);
    QCOMPARE(failure->domain, domain);
    QCOMPARE(failure->code, code);
    QCOMPARE(failure->description, description);
}

QTEST_GUILESS_MAIN(PagedListingTest)
#include "pagedlisting.moc"
