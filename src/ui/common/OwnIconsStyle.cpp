#include "ui/common/OwnIconsStyle.h"

#include "ui/common/Theme.h"
#include "ui/common/WindowStyle.h"
#include "ui/common/icons/Icons.h"

#include <QLineEdit>

OwnIconsStyle::OwnIconsStyle(QStyle *base) : QProxyStyle(base) {}

QIcon OwnIconsStyle::standardIcon(StandardPixmap standardIcon, const QStyleOption *option, const QWidget *widget) const
{
    switch (standardIcon) {
    case SP_LineEditClearButton:
        return Icons::icon(Icons::Name::Clear, WindowStyle::secondaryText());
    // A menu bar takes its overflow icon once, when it is made; the icon follows the palette itself.
    case SP_ToolBarHorizontalExtensionButton:
        return Icons::paletteIcon(Icons::Name::ChevronRight);
    case SP_ToolBarVerticalExtensionButton:
        return Icons::paletteIcon(Icons::Name::ChevronDown);
    default:
        break;
    }
    return QProxyStyle::standardIcon(standardIcon, option, widget);
}

QString OwnIconsStyle::baseName(const QStyle *style)
{
    if (!style)
        return {};
    if (const auto *proxy = qobject_cast<const QProxyStyle *>(style); proxy && proxy->baseStyle())
        return proxy->baseStyle()->name();
    return style->name();
}

void OwnIconsStyle::enableClearButton(QLineEdit *field)
{
    Theme::follow(field, [field] {
        // Turning it off and on again takes the icon anew; the text and its undo history stay.
        field->setClearButtonEnabled(false);
        field->setClearButtonEnabled(true);
    });
}
