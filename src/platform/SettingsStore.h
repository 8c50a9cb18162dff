#pragma once

#include <QString>

#include <memory>
#include <optional>

class QSettings;

// The per-user string store that backs up the profile list: an INI file, either at a given path
// (tests and the demo) or at the standard per-user location.
class SettingsStore final
{
public:
    // An empty path means the standard location.
    explicit SettingsStore(const QString &path = {});
    ~SettingsStore();
    SettingsStore(const SettingsStore &) = delete;
    SettingsStore &operator=(const SettingsStore &) = delete;

    // Absent when the key is missing or holds something other than one string.
    std::optional<QString> string(const QString &key) const;
    void setString(const QString &key, const QString &value);
    // Writes pending changes to disk.
    void sync();
    QString fileName() const;

private:
    std::unique_ptr<QSettings> m_settings;
};
