#pragma once

#include "ui/common/WindowStyle.h"

#include <QColor>
#include <QIcon>
#include <QPixmap>

// The bundled icon set, named by meaning. Symbolic icons are drawn in the colour the caller asks for.
namespace Icons {

enum class Name {
    AppIcon,         // the application's own icon, full colour
    Document,        // a file
    CopyDocument,    // copy an identifier
    Trash,           // delete
    Plus,            // add
    Pencil,          // edit
    Gear,            // settings of the selected profile
    ChevronDown,     // an open section, a menu
    ChevronRight,    // a closed section
    ChevronUp,       // ascending sort
    Store,           // a vector store
    Refresh,         // reload
    Folder,          // the account's files, the empty state
    Checkmark,       // the selected profile in its menu
    CheckmarkCircle, // a passed connection test
    PersonAdd,       // a new profile
    PersonKey,       // editing a profile's key
    Person,          // no profile yet
    Upload,          // send files to the service
    Clear,           // clear a selection
    Warning,         // a notice
    Stop,            // cancel a running operation
};

// The resource path of an icon, for code that reads the SVG itself.
QString resourcePath(Name name);
// The icon in `color` (symbolic icons) at the usual sizes, sharp on high-density screens.
QIcon icon(Name name, const QColor &color = WindowStyle::iconColor());
// The icon in the palette's icon colour of the moment it is drawn, for icons a widget takes once and
// keeps (a menu bar's overflow button) while the user switches between light and dark.
QIcon paletteIcon(Name name);
// One square rendering of `size` device-independent pixels for the given pixel ratio.
QPixmap pixmap(Name name, int size, const QColor &color = WindowStyle::iconColor(), qreal devicePixelRatio = 1.0);

} // namespace Icons
