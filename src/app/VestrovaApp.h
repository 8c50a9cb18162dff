#pragma once

#include <QObject>

#include <memory>

class MainWindow;
class VestrovaAppDelegate;
class VestrovaWindowDelegate;
class ViewModel;
struct ViewModelConfig;

// The application: the one view model, the main window with its menus, and the delegates that keep
// the menus and the title as they should be.
class VestrovaApp final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(VestrovaApp)

public:
    // Needs a QApplication. Creates the view model at once; nothing is shown before `start`.
    explicit VestrovaApp(const ViewModelConfig &config, QObject *parent = nullptr);
    ~VestrovaApp() override;

    // Opens the main window and adjusts its menus.
    void start();

    ViewModel &viewModel() const;
    MainWindow &mainWindow() const;
    VestrovaAppDelegate &appDelegate() const;

private:
    void buildStandardMenus();

    std::unique_ptr<ViewModel> m_viewModel;
    std::unique_ptr<MainWindow> m_mainWindow;
    VestrovaAppDelegate *m_appDelegate = nullptr;
    VestrovaWindowDelegate *m_windowDelegate = nullptr;
};
