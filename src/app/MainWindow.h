#pragma once

#include <QMainWindow>

class ContentView;
class ViewModel;
class WindowTitleManager;

// The application's one main window; its content is the ContentView, its title the tagline.
class MainWindow final : public QMainWindow
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(MainWindow)

public:
    MainWindow(ViewModel &viewModel, WindowTitleManager &titleManager, QWidget *parent = nullptr);
    ~MainWindow() override;

    ContentView *contentView() const;

protected:
    void showEvent(QShowEvent *event) override;

private:
    ContentView *m_content = nullptr;
};
