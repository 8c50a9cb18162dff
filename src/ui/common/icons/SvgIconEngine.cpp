/*
 * A QIconEngine that renders a bundled icon on demand, at whatever size Qt asks for, through
 * Icons::pixmap. paint and pixmap both go through scaledPixmap, which renders a square of the
 * shorter side and tags it with a device pixel ratio. rendered keeps a per-engine cache keyed by
 * size and mode, cleared whenever the colour changes. An engine with no fixed colour reads
 * WindowStyle::iconColor on each render, so an icon a widget keeps follows appearance changes.
 */
#include "ui/common/icons/SvgIconEngine.h"

#include "ui/common/WindowStyle.h"

#include <QApplication>
#include <QPainter>
#include <QStyle>
#include <QStyleOption>

#include <algorithm>

namespace {

// Disabled icons are drawn in this grey rather than faded by the style.
const QColor disabledColor(0xae, 0xae, 0xb2);

} // namespace

SvgIconEngine::SvgIconEngine(Icons::Name name, const std::optional<QColor> &color) : m_name(name), m_color(color) {}

const QList<int> &SvgIconEngine::sizes()
{
    static const QList<int> list{12, 14, 16, 20, 24, 32, 48, 64, 128};
    return list;
}

void SvgIconEngine::paint(QPainter *painter, const QRect &rect, QIcon::Mode mode, QIcon::State state)
{
    const qreal ratio = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
    // Asks for device pixels, so on a 2x screen a 16 px rect renders 32 px. The image is then
    // drawn at its device-independent size of 16.
    const QPixmap image = scaledPixmap(rect.size() * ratio, mode, state, ratio);
    const QSize shown = image.deviceIndependentSize().toSize();
    // In a rect that is not square, the square image is centred along the longer side.
    painter->drawPixmap(
        QRect(rect.topLeft() + QPoint((rect.width() - shown.width()) / 2, (rect.height() - shown.height()) / 2), shown),
        image);
}

QSize SvgIconEngine::actualSize(const QSize &size, QIcon::Mode mode, QIcon::State state)
{
    Q_UNUSED(mode);
    Q_UNUSED(state);
    // A square of the shorter side, with negative sizes clamped to zero.
    const int side = std::max(0, std::min(size.width(), size.height()));
    return {side, side};
}

QPixmap SvgIconEngine::pixmap(const QSize &size, QIcon::Mode mode, QIcon::State state)
{
    return scaledPixmap(size, mode, state, 1.0);
}

QPixmap SvgIconEngine::scaledPixmap(const QSize &size, QIcon::Mode mode, QIcon::State state, qreal scale)
{
    Q_UNUSED(state);
    const int side = std::min(size.width(), size.height());
    // An empty or negative size gives a null pixmap.
    if (side <= 0)
        return {};
    QPixmap image = rendered(side, mode);
    image.setDevicePixelRatio(scale);
    return image;
}

QPixmap SvgIconEngine::rendered(int pixels, QIcon::Mode mode)
{
    // An engine without a colour of its own reads the current icon colour on every render.
    const QColor color = m_color.value_or(WindowStyle::iconColor());
    // A colour change discards every rendering this engine has cached.
    if (color != m_cachedColor) {
        m_cache.clear();
        m_cachedColor = color;
    }
    // The size goes in the high bits and the mode in the low eight. For example, 32 px in Normal
    // mode (0) gives 32 << 8 = 8192.
    const quint64 cacheKey = (quint64(pixels) << 8) | quint64(mode);
    const auto found = m_cache.constFind(cacheKey);
    if (found != m_cache.cend())
        return *found;
    QPixmap image;
    // Disabled icons bypass the style and use the fixed grey.
    if (mode == QIcon::Disabled) {
        image = Icons::pixmap(m_name, pixels, disabledColor);
    } else {
        image = Icons::pixmap(m_name, pixels, color);
        // Hovered and selected renderings are what the style makes of the normal one, as for any icon.
        if (mode != QIcon::Normal && qobject_cast<QApplication *>(QCoreApplication::instance())) {
            QStyleOption option;
            option.palette = QApplication::palette();
            const QPixmap generated = QApplication::style()->generatedIconPixmap(mode, image, &option);
            if (!generated.isNull())
                image = generated;
        }
    }
    // The cache is cleared only on a colour change. Until then it gains one entry per distinct
    // size and mode requested.
    m_cache.insert(cacheKey, image);
    return image;
}

QList<QSize> SvgIconEngine::availableSizes(QIcon::Mode mode, QIcon::State state)
{
    Q_UNUSED(mode);
    Q_UNUSED(state);
    QList<QSize> result;
    for (const int side : sizes())
        result.append(QSize(side, side));
    return result;
}

QString SvgIconEngine::key() const
{
    return QStringLiteral("QuenfoldSvgIconEngine");
}

QIconEngine *SvgIconEngine::clone() const
{
    // The clone keeps the optional colour, so an icon that follows the palette still follows it.
    // The clone starts with an empty cache.
    return new SvgIconEngine(m_name, m_color);
}

bool SvgIconEngine::isNull()
{
    // Reports not null even when the SVG failed to load.
    return false;
}
