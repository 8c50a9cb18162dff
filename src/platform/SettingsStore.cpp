/*
 * Backs the string store with a QSettings INI file and passes reads, writes, syncs and the file
 * name straight to it.
 */
#include "platform/SettingsStore.h"

#include "util/Branding.h"

#include <QSettings>
#include <QVariant>

// An empty path lets QSettings place the file in the per-user location under the fixed
// organisation name and the branded application name; any other path is used as given.
SettingsStore::SettingsStore(const QString &path)
    : m_settings(path.isEmpty() ? std::make_unique<QSettings>(QSettings::IniFormat, QSettings::UserScope,
                                                              QStringLiteral("Vestrova"), Branding::appName())
                                : std::make_unique<QSettings>(path, QSettings::IniFormat))
{}

SettingsStore::~SettingsStore() = default;

std::optional<QString> SettingsStore::string(const QString &key) const
{
    const QVariant value = m_settings->value(key);
    // An INI value with an unquoted comma reads back as a list; that is not one of our strings.
    if (value.typeId() != QMetaType::QString)
        return std::nullopt;
    return value.toString();
}

void SettingsStore::setString(const QString &key, const QString &value)
{
    m_settings->setValue(key, value);
}

void SettingsStore::sync()
{
    m_settings->sync();
}

QString SettingsStore::fileName() const
{
    return m_settings->fileName();
}
