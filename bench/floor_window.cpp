// The floor of the start-up benchmark: the least a Qt Widgets program does to put a window like the
// application's on the screen, a main window with a menu bar and a tree view. It prints one line when
// the window is shown and then waits to be terminated, as the application does, so both are timed and
// measured the same way from outside.

#include <QApplication>
#include <QMainWindow>
#include <QMenuBar>
#include <QShowEvent>
#include <QSocketNotifier>
#include <QStandardItemModel>
#include <QTreeView>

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

class FloorWindow final : public QMainWindow
{
public:
    FloorWindow()
    {
        setWindowTitle(QStringLiteral("Floor"));
        menuBar()->addMenu(QStringLiteral("File"))->addAction(QStringLiteral("Quit"));
        menuBar()->addMenu(QStringLiteral("View"));
        auto *model = new QStandardItemModel(0, 3, this);
        model->setHorizontalHeaderLabels({QStringLiteral("Name"), QStringLiteral("Size"), QStringLiteral("Created")});
        auto *tree = new QTreeView(this);
        tree->setModel(model);
        setCentralWidget(tree);
        resize(900, 600);
    }

protected:
    void showEvent(QShowEvent *event) override
    {
        QMainWindow::showEvent(event);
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
