#pragma once

#include <QObject>
#include <QString>

#include <memory>

class HttpClient;
class SettingsStore;

// The user's preferences kept in the settings file: for now the number of retries after a failed
// request, applied to the HTTP client when read at start and at once when changed.
class Preferences final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(Preferences)

public:
    static constexpr auto maxRetriesKey = "maxRetries";
    static constexpr int defaultMaxRetries = 2;
    static constexpr int minMaxRetries = 0;
    static constexpr int maxMaxRetries = 10;

    // `settingsPath` as in ViewModelConfig (empty: the standard per-user file). Reads the stored
    // value and applies it to `client`.
    Preferences(const QString &settingsPath, HttpClient &client, QObject *parent = nullptr);
    ~Preferences() override;

    int maxRetries() const;
    // Keeps `value` (clamped to 0..10), writes it to disk and applies it to the client.
    void setMaxRetries(int value);

Q_SIGNALS:
    void maxRetriesChanged(int value);

private:
    std::unique_ptr<SettingsStore> m_settings;
    HttpClient &m_client;
    int m_maxRetries = defaultMaxRetries;
};
