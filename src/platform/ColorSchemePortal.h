#pragma once

#include <QObject>
#include <QString>

class QDBusVariant;

// The desktop's colour-scheme preference, read from the freedesktop Settings portal
// (org.freedesktop.appearance / color-scheme) and watched for changes. Without a portal on the
// session bus it reports no preference and never changes.
class ColorSchemePortal final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ColorSchemePortal)

public:
    enum class Scheme { NoPreference, Dark, Light };

    explicit ColorSchemePortal(QObject *parent = nullptr);
    ~ColorSchemePortal() override;

    // The preference as last read or announced.
    Scheme scheme() const;
    // The portal's value (0 no preference, 1 dark, 2 light) as a scheme; anything else is no preference.
    static Scheme schemeOf(uint value);

Q_SIGNALS:
    void schemeChanged(ColorSchemePortal::Scheme scheme);

private Q_SLOTS:
    // QtDBus connects signals by signature, so this one is a named slot.
    void onSettingChanged(const QString &group, const QString &key, const QDBusVariant &value);

private:
    Scheme m_scheme = Scheme::NoPreference;
};
