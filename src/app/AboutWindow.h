#pragma once

#include <QWidget>

class QLabel;
class QPushButton;

// The About window: fixed-position controls on a 450 by 420 content area, a fresh one per request.
class AboutWindow final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AboutWindow)

public:
    static constexpr int contentWidth = 450;
    static constexpr int contentHeight = 420;

    explicit AboutWindow(QWidget *parent = nullptr);
    ~AboutWindow() override;

    QLabel *iconLabel() const;
    QLabel *nameLabel() const;
    QLabel *creditLabel() const;
    QLabel *descriptionFirstLabel() const;
    QLabel *descriptionSecondLabel() const;
    QPushButton *linkButton() const;
    QLabel *versionLabel() const;
    QPushButton *closeButton() const;

    // The maker's web address as shown on the link.
    static QString websiteTitle();

Q_SIGNALS:
    void linkActivated();
    void closeRequested();

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    QLabel *m_icon = nullptr;
    QLabel *m_name = nullptr;
    QLabel *m_credit = nullptr;
    QLabel *m_descriptionFirst = nullptr;
    QLabel *m_descriptionSecond = nullptr;
    QPushButton *m_link = nullptr;
    QLabel *m_version = nullptr;
    QPushButton *m_close = nullptr;
};
