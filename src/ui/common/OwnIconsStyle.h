#pragma once

#include <QProxyStyle>

class QLineEdit;

// The application's style over the one it wraps, with our own drawn icons for a line edit's clear
// button and a menu bar's overflow button. The wrapped style reads its icons through the desktop's
// icon theme and Qt's image readers, which loads the icon-engine and image-format plugins while the
// window is being built, before its first paint.
class OwnIconsStyle final : public QProxyStyle
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(OwnIconsStyle)

public:
    explicit OwnIconsStyle(QStyle *base);

    QIcon standardIcon(StandardPixmap standardIcon, const QStyleOption *option = nullptr,
                       const QWidget *widget = nullptr) const override;

    // The name of the style `style` is or wraps ("fusion", "windows", ...).
    static QString baseName(const QStyle *style);
    // Shows `field`'s clear button, drawn again in the new colours after every change of them (a line
    // edit keeps the icon it took when the button was turned on).
    static void enableClearButton(QLineEdit *field);
};
