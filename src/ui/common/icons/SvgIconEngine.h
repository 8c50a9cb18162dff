#pragma once

#include "ui/common/icons/Icons.h"

#include <QHash>
#include <QIconEngine>

#include <optional>

// Draws one bundled icon at the size it is asked for, when it is first asked for, and keeps the
// result. Building an icon thus costs nothing until it is shown, and a window with many icons
// does not render every size of every one of them while it is being built.
class SvgIconEngine final : public QIconEngine
{
public:
    // Without a colour the icon is drawn in the palette's icon colour of the moment.
    SvgIconEngine(Icons::Name name, const std::optional<QColor> &color);

    void paint(QPainter *painter, const QRect &rect, QIcon::Mode mode, QIcon::State state) override;
    QSize actualSize(const QSize &size, QIcon::Mode mode, QIcon::State state) override;
    QPixmap pixmap(const QSize &size, QIcon::Mode mode, QIcon::State state) override;
    QPixmap scaledPixmap(const QSize &size, QIcon::Mode mode, QIcon::State state, qreal scale) override;
    QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override;
    QString key() const override;
    QIconEngine *clone() const override;
    bool isNull() override;

    // The sizes an icon of the set is offered in, in device-independent pixels.
    static const QList<int> &sizes();

private:
    QPixmap rendered(int pixels, QIcon::Mode mode);

    Icons::Name m_name;
    std::optional<QColor> m_color;
    // The colour the cached renderings were drawn in.
    QColor m_cachedColor;
    QHash<quint64, QPixmap> m_cache;
};
