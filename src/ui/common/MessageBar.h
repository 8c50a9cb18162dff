#pragma once

#include <QFrame>

#include <functional>

class QHBoxLayout;
class QLabel;
class QPushButton;
class QTimer;

// An inline message above a pane: an icon, a line or two of plain text, the caller's buttons on the
// right and "Dismiss". Assistive technology sees it as an alert named by its text. Its colours are a
// light tint of the message's colour over the window, under the window's own text colour.
class MessageBar final : public QFrame
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(MessageBar)

public:
    enum class Kind { Information, Warning, Error, Success };
    // How long a success message stays before closing itself.
    static constexpr int defaultAutoCloseMs = 5000;

    MessageBar(Kind kind, const QString &text, QWidget *parent = nullptr);
    ~MessageBar() override;

    Kind kind() const;
    QString text() const;
    // Adds a button left of "Dismiss"; pressing it calls `callback`.
    QPushButton *addAction(const QString &text, const std::function<void()> &callback);
    QList<QPushButton *> actionButtons() const;
    QPushButton *dismissButton() const;
    // Closes the bar that long after now; 0 keeps it until dismissed. Success bars start with
    // defaultAutoCloseMs, the others with 0.
    void setAutoCloseInterval(int ms);
    int autoCloseInterval() const;

    QColor backgroundColor() const;
    QColor textColor() const;
    // The tint for `kind` over the palette's window colour, kept light enough for the window text.
    static QColor backgroundFor(Kind kind, const QPalette &palette);

Q_SIGNALS:
    // Dismissed by the person or closed by its timer.
    void closed();

protected:
    void changeEvent(QEvent *event) override;

private:
    void applyColors();
    void finish();

    Kind m_kind;
    QLabel *m_icon = nullptr;
    QLabel *m_text = nullptr;
    QHBoxLayout *m_buttons = nullptr;
    QPushButton *m_dismiss = nullptr;
    QTimer *m_autoClose = nullptr;
    QList<QPushButton *> m_actions;
    bool m_closed = false;
    bool m_applying = false;
};
