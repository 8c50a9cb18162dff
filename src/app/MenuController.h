#pragma once

#include <QObject>
#include <QPointer>
#include <QUrl>

#include <functional>

class AboutWindow;
class QAction;
class QMainWindow;
class QMenu;

// The application's menus, the About window and the maker's web pages.
class MenuController final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(MenuController)

public:
    using UrlOpener = std::function<void(const QUrl &)>;

    explicit MenuController(QObject *parent = nullptr);
    ~MenuController() override;

    static QString contactPageAddress();
    static QString websiteAddress();

    // Run once at launch, after the main window and its standard menus exist.
    void installMenus(QMainWindow *window);

    void showAbout();
    void closeAboutWindow();
    void openHelpAndFeedback();
    void openWebsite();
    void openLink(const QString &address);

    AboutWindow *aboutWindow() const;
    // Tests see the addresses that would open instead of a browser starting.
    void setUrlOpener(UrlOpener opener);

    // A menu item runs `action` on `target` when chosen; both can be changed afterwards.
    static void bindMenuItem(QAction *item, QObject *target, const QByteArray &action);
    static QObject *menuItemTarget(const QAction *item);
    static QByteArray menuItemAction(const QAction *item);

private:
    void perform(QAction *item);
    static QMenu *applicationMenu(QMainWindow *window);
    static QString describeTarget(const QAction *item);
    static QString describeAction(const QAction *item);

    QPointer<QMainWindow> m_window;
    QPointer<AboutWindow> m_aboutWindow;
    UrlOpener m_urlOpener;
};
