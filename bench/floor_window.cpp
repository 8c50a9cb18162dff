// The floor of the start-up benchmark: the least a Qt Widgets program does to put one window on
// the screen. It prints one line when the window is shown and then waits to be terminated, as the
// application does, so both are timed and measured the same way from outside.

#include <QApplication>
#include <QLabel>
#include <QShowEvent>
#include <QSocketNotifier>

#include <csignal>
#include <cstdio>
#include <unistd.h>

namespace {

int s_signalPipe[2] = {-1, -1};

void onTerminate(int)
{
    const char byte = 1;
    [[maybe_unused]] const auto written = ::write(s_signalPipe[1], &byte, 1);
}

class FloorWindow final : public QLabel
{
public:
    FloorWindow() : QLabel(QStringLiteral("Quenfold start-up floor"))
    {
        setWindowTitle(QStringLiteral("Floor"));
        resize(900, 600);
    }

protected:
    void showEvent(QShowEvent *event) override
    {
        QLabel::showEvent(event);
        if (!m_announced) {
            m_announced = true;
            std::puts("BENCH: window shown");
            std::fflush(stdout);
        }
    }

private:
    bool m_announced = false;
};

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);

    // SIGTERM quits through the event loop, so the process ends the way the application does.
    if (::pipe(s_signalPipe) != 0) {
        return 1;
    }
    std::signal(SIGTERM, onTerminate);
    QSocketNotifier notifier(s_signalPipe[0], QSocketNotifier::Read);
    QObject::connect(&notifier, &QSocketNotifier::activated, &app, &QCoreApplication::quit);

    FloorWindow window;
    window.show();
    return app.exec();
}
