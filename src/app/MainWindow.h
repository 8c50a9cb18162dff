#pragma once

#include <QMainWindow>

class ColumnFileView;
class MainContent;
class StoreActions;
class ViewModel;
class WindowTitleManager;

// The application's one main window; its content is the MainContent with the file browser's table
// in its detail pane, its title the tagline.
class MainWindow final : public QMainWindow
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(MainWindow)

public:
    MainWindow(ViewModel &viewModel, WindowTitleManager &titleManager, QWidget *parent = nullptr);
    ~MainWindow() override;

    // The file table as the window places it: the detail pane shows the loading of the account's
    // files with its own overlay, so the table does not.
    static ColumnFileView *createFileView(ViewModel &viewModel, QWidget *parent);

    MainContent *mainContent() const;
    ColumnFileView *fileView() const;
    StoreActions *storeActions() const;

protected:
    void showEvent(QShowEvent *event) override;

private:
    MainContent *m_content = nullptr;
    ColumnFileView *m_fileView = nullptr;
    StoreActions *m_storeActions = nullptr;
};
