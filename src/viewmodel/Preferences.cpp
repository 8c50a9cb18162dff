/*
 * Reads the retry count once at construction and pushes it to the HTTP client. The default of 2 is
 * kept when the stored text is missing, not a whole number, or outside 0..10. setMaxRetries clamps
 * the value and applies it to the client at once. It writes and flushes the settings file, and
 * emits the signal, only when the value changed or had never been stored.
 */
#include "viewmodel/Preferences.h"

#include "api/HttpClient.h"
#include "platform/SettingsStore.h"
#include "util/Log.h"

#include <QtGlobal>

Preferences::Preferences(const QString &settingsPath, HttpClient &client, QObject *parent)
    : QObject(parent), m_settings(std::make_unique<SettingsStore>(settingsPath)), m_client(client)
{
    // A value edited by hand into something else falls back to the default rather than to a guess.
    const QString key = QString::fromLatin1(maxRetriesKey);
    if (const std::optional<QString> stored = m_settings->string(key)) {
        bool isNumber = false;
        // Spaces around the number are trimmed first, so " 5 " is read as 5.
        const int value = stored->trimmed().toInt(&isNumber);
        if (isNumber && value >= minMaxRetries && value <= maxMaxRetries)
            m_maxRetries = value;
        else
            logLine(QStringLiteral("DEBUG: Ignoring stored retry count: ") + *stored);
    }
    m_client.setMaxRetries(m_maxRetries);
}

Preferences::~Preferences() = default;

int Preferences::maxRetries() const
{
    return m_maxRetries;
}

void Preferences::setMaxRetries(int value)
{
    value = qBound(minMaxRetries, value, maxMaxRetries);
    m_client.setMaxRetries(value);
    // The client is set before this early return, so it always gets the clamped value (15 becomes
    // 10). An unchanged value is still written once when no value was stored yet.
    if (value == m_maxRetries && m_settings->string(QString::fromLatin1(maxRetriesKey)))
        return;
    m_maxRetries = value;
    m_settings->setString(QString::fromLatin1(maxRetriesKey), QString::number(value));
    m_settings->sync();
    Q_EMIT maxRetriesChanged(value);
}
