#pragma once

#include "ui/common/icons/Icons.h"
#include "ui/window/SidebarButton.h"

class QLabel;

// An entry of the sidebar ("All Files" or a vector store): icon, title and an optional second line,
// with the accent behind it while it is the current selection.
class SidebarRow final : public SidebarButton
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SidebarRow)

public:
    SidebarRow(Icons::Name icon, const QString &title, const QString &subtitle = {}, QWidget *parent = nullptr);
    ~SidebarRow() override;

    QString title() const;
    QString subtitle() const;
    // Replaces the second line (an empty text leaves none) and the description read out with it.
    void setSubtitle(const QString &subtitle, const QString &description = {});
    bool isHighlighted() const;
    void setHighlighted(bool highlighted);

Q_SIGNALS:
    void contextMenuRequested(const QPoint &globalPos);

protected:
    void addAccessibleState(QAccessible::State &state) const override;
    void paintBackground(QPainter &painter) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void elide();

    QString m_fullTitle;
    QString m_fullSubtitle;
    QLabel *m_title = nullptr;
    QLabel *m_subtitle = nullptr;
    bool m_highlighted = false;
};
