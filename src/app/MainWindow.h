#pragma once

#include <QMainWindow>

class MainContent;
class ViewModel;
class WindowTitleManager;

// The application's one main window; its content is the MainContent, its title the tagline.
class MainWindow final : public QMainWindow
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(MainWindow)

public:
    MainWindow(ViewModel &viewModel, WindowTitleManager &titleManager, QWidget *parent = nullptr);
    ~MainWindow() override;

    MainContent *mainContent() const;

protected:
    void showEvent(QShowEvent *event) override;

private:
    MainContent *m_content = nullptr;
};
