/*
 * Maps each icon name to an SVG in the compiled-in resources and renders it to pixmaps in a
 * requested colour. svgData reads each file once into a process-wide cache, then replaces the
 * set's shared symbolic colour with the caller's colour as text. pixmap renders that SVG at the
 * device-pixel size and stores the result in QPixmapCache, keyed by name, size, colour and ratio.
 * icon and paletteIcon wrap a name in an SvgIconEngine, which calls pixmap only when Qt draws.
 */
#include "ui/common/icons/Icons.h"

#include "ui/common/icons/SvgIconEngine.h"

#include <QFile>
#include <QHash>
#include <QPainter>
#include <QPixmapCache>
#include <QSvgRenderer>

// Resources of a static library must be registered by hand; this runs once, before the first icon.
static void registerIconResources()
{
    // The initialiser of a function-local static runs once per process, even across threads, so
    // the resource is registered on the first call only.
    static const bool done = [] {
        Q_INIT_RESOURCE(icons);
        return true;
    }();
    Q_UNUSED(done)
}

namespace Icons {

namespace {

// The colour every symbolic icon of the set is drawn in.
constexpr auto symbolicColor = "#2e3436";

const char *fileName(Name name)
{
    switch (name) {
    case Name::AppIcon:
        return "quenfold.svg";
    case Name::Document:
        return "adwaita/text-x-generic-symbolic.svg";
    case Name::CopyDocument:
        return "adwaita/edit-copy-symbolic.svg";
    case Name::Trash:
        return "adwaita/user-trash-symbolic.svg";
    case Name::Plus:
        return "adwaita/list-add-symbolic.svg";
    case Name::Pencil:
        return "adwaita/document-edit-symbolic.svg";
    case Name::Gear:
        return "adwaita/emblem-system-symbolic.svg";
    case Name::ChevronDown:
        return "adwaita/pan-down-symbolic.svg";
    case Name::ChevronRight:
        return "adwaita/pan-end-symbolic.svg";
    case Name::ChevronUp:
        return "adwaita/pan-up-symbolic.svg";
    case Name::Store:
        return "adwaita/drive-multidisk-symbolic.svg";
    case Name::Refresh:
        return "adwaita/view-refresh-symbolic.svg";
    case Name::Folder:
        return "adwaita/folder-symbolic.svg";
    case Name::Checkmark:
        return "adwaita/object-select-symbolic.svg";
    case Name::CheckmarkCircle:
        return "adwaita/emblem-ok-symbolic.svg";
    case Name::PersonAdd:
        return "adwaita/contact-new-symbolic.svg";
    case Name::PersonKey:
        return "adwaita/dialog-password-symbolic.svg";
    case Name::Person:
        return "adwaita/avatar-default-symbolic.svg";
    case Name::Upload:
        return "adwaita/document-send-symbolic.svg";
    case Name::Clear:
        return "adwaita/edit-clear-symbolic.svg";
    case Name::Warning:
        return "adwaita/dialog-warning-symbolic.svg";
    case Name::Stop:
        return "adwaita/process-stop-symbolic.svg";
    }
    // Reached only for a value outside the enum.
    return "";
}

QByteArray svgData(Name name, const QColor &color)
{
    registerIconResources();
    // Keyed by resource path. A file that fails to open is cached as empty data, so it is not
    // retried and renders as nothing.
    static QHash<QString, QByteArray> cache;
    const QString path = resourcePath(name);
    auto it = cache.find(path);
    if (it == cache.end()) {
        QFile file(path);
        it = cache.insert(path, file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray());
    }
    // Copied so that the replacement below never alters the cached original.
    QByteArray data = *it;
    // The app icon keeps its own colours. In every other icon, each occurrence of the symbolic
    // colour becomes color's #rrggbb, with alpha dropped.
    if (name != Name::AppIcon)
        data.replace(symbolicColor, color.name(QColor::HexRgb).toLatin1());
    return data;
}

} // namespace

QString resourcePath(Name name)
{
    return QStringLiteral(":/icons/") + QLatin1String(fileName(name));
}

QPixmap pixmap(Name name, int size, const QColor &color, qreal devicePixelRatio)
{
    // Rounds to whole device pixels, with a minimum of one: size 16 at ratio 1.5 gives 24 px.
    const int pixels = qMax(1, qRound(size * devicePixelRatio));
    // Rows of a long list ask for the same few icons again and again; parsing the SVG each time cost
    // a third of a millisecond per row.
    const QString key = QStringLiteral("quenfold-icon:%1:%2:%3:%4")
                            .arg(int(name))
                            .arg(pixels)
                            .arg(color.rgba(), 0, 16)
                            .arg(devicePixelRatio);
    // Because the key includes colour and ratio, the same icon in another colour or on another
    // screen gets its own entry.
    QPixmap result;
    if (QPixmapCache::find(key, &result))
        return result;
    result = QPixmap(pixels, pixels);
    result.fill(Qt::transparent);
    QSvgRenderer renderer(svgData(name, color));
    if (renderer.isValid()) {
        QPainter painter(&result);
        painter.setRenderHint(QPainter::Antialiasing);
        // The colour written into the SVG has no alpha, so a translucent colour is applied as
        // painter opacity instead.
        if (color.alphaF() < 1.0)
            painter.setOpacity(color.alphaF());
        renderer.render(&painter, QRectF(0, 0, pixels, pixels));
    }
    // The pixmap keeps its `pixels` size, and the ratio makes it report `size` device-independent
    // pixels.
    result.setDevicePixelRatio(devicePixelRatio);
    // QPixmapCache may evict entries, so a later call can render again. A failed render is cached
    // as a transparent pixmap.
    QPixmapCache::insert(key, result);
    return result;
}

QIcon icon(Name name, const QColor &color)
{
    // Drawn on first use at the size asked for, not at every size now.
    return QIcon(new SvgIconEngine(name, color));
}

QIcon paletteIcon(Name name)
{
    return QIcon(new SvgIconEngine(name, std::nullopt));
}

} // namespace Icons
