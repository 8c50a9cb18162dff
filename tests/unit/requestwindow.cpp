// The window of a run's requests in flight: how it narrows on a refusal and widens again.

#include "api/RequestWindow.h"

#include <QTest>

class RequestWindowTest final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void startsAtMostItsWidth();
    void rateLimit_halvesAndHoldsThenWidens();
    void announcedExhaustion_holdsUntilTheReset();
    void parseResetMs_data();
    void parseResetMs();
};

void RequestWindowTest::startsAtMostItsWidth()
{
    RequestWindow window(3);
    int started = 0;
    for (int i = 0; i < 5; ++i)
        window.submit([&started] { ++started; });
    QCOMPARE(started, 3);
    QCOMPARE(window.waiting(), 2);
    window.finished(RequestWindow::Outcome::other, 0, {}, {});
    QCOMPARE(started, 4);
    QCOMPARE(window.inFlight(), 3);
    QCOMPARE(window.highWaterMark(), 3);
}

void RequestWindowTest::rateLimit_halvesAndHoldsThenWidens()
{
    RequestWindow window(8);
    int started = 0;
    for (int i = 0; i < 12; ++i)
        window.submit([&started] { ++started; });
    QCOMPARE(started, 8);
    // A refusal asking for 150 ms: the width halves and nothing starts before the wait is over.
    window.finished(RequestWindow::Outcome::rateLimited, 150, {}, {});
    QCOMPARE(window.width(), 4);
    QCOMPARE(started, 8);
    window.finished(RequestWindow::Outcome::rateLimited, 150, {}, {});
    QCOMPARE(window.width(), 2);
    for (int i = 0; i < 6; ++i)
        window.finished(RequestWindow::Outcome::success, 0, {}, {});
    QCOMPARE(window.inFlight(), 0);
    QCOMPARE(window.width(), 8);
    QCOMPARE(started, 8);
    // Once the wait has passed the held requests go, as many as the width allows.
    QTRY_COMPARE(started, 12);
    // Never below one.
    RequestWindow narrow(1);
    narrow.submit([] {});
    narrow.finished(RequestWindow::Outcome::rateLimited, 0, {}, {});
    QCOMPARE(narrow.width(), 1);
}

void RequestWindowTest::announcedExhaustion_holdsUntilTheReset()
{
    RequestWindow window(4);
    int started = 0;
    window.submit([&started] { ++started; });
    window.submit([&started] { ++started; });
    window.finished(RequestWindow::Outcome::success, 0, "0", "200ms");
    window.submit([&started] { ++started; });
    // The service said none are left for 200 ms: the new request waits though the window has room.
    QCOMPARE(started, 2);
    QTRY_COMPARE(started, 3);
    // A remaining count above zero holds nothing.
    window.finished(RequestWindow::Outcome::success, 0, "5", "10s");
    window.submit([&started] { ++started; });
    QCOMPARE(started, 4);
}

void RequestWindowTest::parseResetMs_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<qint64>("ms");
    QTest::newRow("milliseconds") << QByteArray("120ms") << qint64(120);
    QTest::newRow("seconds with a fraction") << QByteArray("1.92s") << qint64(1920);
    QTest::newRow("minutes and seconds") << QByteArray("0m30s") << qint64(30000);
    QTest::newRow("longer than a minute is capped") << QByteArray("1m30s") << qint64(60000);
    QTest::newRow("spaces around") << QByteArray(" 6ms ") << qint64(6);
    QTest::newRow("empty") << QByteArray() << qint64(-1);
    QTest::newRow("no unit") << QByteArray("120") << qint64(-1);
    QTest::newRow("junk after") << QByteArray("1sx") << qint64(-1);
    QTest::newRow("junk before") << QByteArray("x1s") << qint64(-1);
}

void RequestWindowTest::parseResetMs()
{
    QFETCH(QByteArray, text);
    QFETCH(qint64, ms);
    QCOMPARE(RequestWindow::parseResetMs(text), ms);
}

QTEST_GUILESS_MAIN(RequestWindowTest)
#include "requestwindow.moc"
