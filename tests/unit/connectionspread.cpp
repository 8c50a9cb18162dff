// How the HTTP client spreads requests over its managers: six HTTP/1.1 connections per manager and
// host, or many HTTP/2 streams packed onto the first managers once an origin answered over HTTP/2.

#include "api/ConnectionSpread.h"

#include <QTest>

namespace {

const QString origin = QStringLiteral("https://api.example.test:443");
const QString other = QStringLiteral("https://other.example.test:443");

QList<int> loads(const ConnectionSpread &spread, const QString &of)
{
    QList<int> result;
    for (int i = 0; i < spread.managerCount(); ++i)
        result.append(spread.load(std::size_t(i), of));
    return result;
}

} // namespace

class ConnectionSpreadTest final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void requestsInFlight_data();
    void requestsInFlight();
    void http2_packsOntoTheManagersAlreadyMade();
    void originsAreCountedApart();
    void releasedSlot_isTakenAgain();
    void http1_nextBatchFillsTheFirstManagersAgain();
    void originThatStopsSpeakingHttp2_isSpreadAgain();
};

void ConnectionSpreadTest::requestsInFlight_data()
{
    QTest::addColumn<int>("maxManagers");
    QTest::addColumn<bool>("http2");
    QTest::addColumn<int>("requests");
    QTest::addColumn<QList<int>>("expected");

    QTest::newRow("one request, one manager") << 40 << false << 1 << QList<int>{1};
    QTest::newRow("http/1.1: six per manager") << 40 << false << 13 << QList<int>{6, 6, 1};
    QTest::newRow("http/1.1: 200 in flight need 34") << 40 << false << 200 << (QList<int>(33, 6) << 2);
    QTest::newRow("http/1.1: pool full, queued on the least loaded") << 2 << false << 15 << QList<int>{8, 7};
    QTest::newRow("http/2: 200 streams on two connections") << 40 << true << 200 << QList<int>{100, 100};
    QTest::newRow("http/2: a third connection past 200") << 40 << true << 250 << QList<int>{100, 100, 50};
    QTest::newRow("http/2: pool full") << 2 << true << 250 << QList<int>{125, 125};
}

void ConnectionSpreadTest::requestsInFlight()
{
    QFETCH(int, maxManagers);
    QFETCH(bool, http2);
    QFETCH(int, requests);
    QFETCH(QList<int>, expected);

    ConnectionSpread spread(maxManagers);
    if (http2)
        spread.learn(origin, true);
    for (int i = 0; i < requests; ++i) {
        const std::size_t manager = spread.acquire(origin);
        QVERIFY(int(manager) < spread.managerCount());
    }
    QCOMPARE(loads(spread, origin), expected);
}

void ConnectionSpreadTest::http2_packsOntoTheManagersAlreadyMade()
{
    // The first requests went out before the origin was known to speak HTTP/2: six per manager.
    ConnectionSpread spread(40);
    QList<std::size_t> first;
    for (int i = 0; i < 30; ++i)
        first.append(spread.acquire(origin));
    QCOMPARE(spread.managerCount(), 5);
    for (std::size_t manager : first)
        spread.release(manager, origin);
    spread.learn(origin, true);
    for (int i = 0; i < 150; ++i)
        spread.acquire(origin);
    QCOMPARE(loads(spread, origin), (QList<int>{100, 50, 0, 0, 0}));
}

void ConnectionSpreadTest::originsAreCountedApart()
{
    ConnectionSpread spread(40);
    for (int i = 0; i < ConnectionSpread::http1PerManager; ++i) {
        QCOMPARE(spread.acquire(origin), std::size_t(0));
        QCOMPARE(spread.acquire(other), std::size_t(0));
    }
    QCOMPARE(spread.managerCount(), 1);
    // What one origin learned leaves the other spread as before.
    spread.learn(origin, true);
    QCOMPARE(spread.acquire(origin), std::size_t(0));
    QCOMPARE(spread.acquire(other), std::size_t(1));
    QVERIFY(!spread.isHttp2(other));
}

void ConnectionSpreadTest::releasedSlot_isTakenAgain()
{
    ConnectionSpread spread(40);
    spread.learn(origin, true);
    for (int i = 0; i < 120; ++i)
        spread.acquire(origin);
    QCOMPARE(loads(spread, origin), (QList<int>{100, 20}));
    spread.release(0, origin);
    QCOMPARE(spread.acquire(origin), std::size_t(0));
    // A release nobody acquired changes nothing.
    spread.release(0, other);
    spread.release(7, origin);
    QCOMPARE(loads(spread, origin), (QList<int>{100, 20}));
}

void ConnectionSpreadTest::http1_nextBatchFillsTheFirstManagersAgain()
{
    // After a batch every manager is idle; the next one goes six at a time to the first managers, so
    // a request in a row wakes the manager's thread the last one woke, not each thread of the pool.
    ConnectionSpread spread(40);
    std::vector<std::size_t> taken;
    for (int i = 0; i < 200; ++i)
        taken.push_back(spread.acquire(origin));
    for (const std::size_t manager : taken)
        spread.release(manager, origin);
    QCOMPARE(spread.managerCount(), 34);
    for (int i = 0; i < 13; ++i)
        spread.acquire(origin);
    QList<int> expected(34, 0);
    expected[0] = 6;
    expected[1] = 6;
    expected[2] = 1;
    QCOMPARE(loads(spread, origin), expected);
}

void ConnectionSpreadTest::originThatStopsSpeakingHttp2_isSpreadAgain()
{
    ConnectionSpread spread(40);
    spread.learn(origin, true);
    QVERIFY(spread.isHttp2(origin));
    spread.learn(origin, false);
    QVERIFY(!spread.isHttp2(origin));
    for (int i = 0; i < 12; ++i)
        spread.acquire(origin);
    QCOMPARE(loads(spread, origin), (QList<int>{6, 6}));
}

QTEST_GUILESS_MAIN(ConnectionSpreadTest)
#include "connectionspread.moc"
