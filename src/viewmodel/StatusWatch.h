#pragma once

#include <QSet>
#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <functional>
#include <optional>

class HttpClient;
class QTimer;
class ViewModel;
struct HttpResponse;

// Watches the processing status of store files while the service is still indexing them: a timer
// and rounds of status checks over `filesInProgress`. A round starts only when the one before has
// finished, holds at most 50 checks in flight and never two for the same file, so a store with
// thousands of files in progress costs one bounded round at a time.
class StatusWatch final
{
    Q_DISABLE_COPY_MOVE(StatusWatch)

public:
    static constexpr int maxChecksInFlight = 50;

    StatusWatch(ViewModel &viewModel, HttpClient &client);
    ~StatusWatch();

    // (Re)starts the timer at the current interval.
    void start();
    // Stops the timer; a round under way finishes with the files still in progress.
    void stop();
    bool isRunning() const;
    double interval() const;
    void setInterval(double seconds);

    // One tick: a round over the files in progress, unless the previous round still runs.
    void tick();
    // Sends one status check; `done`, when given, is called once its answer has been handled. False
    // when nothing was sent (then `done` is never called).
    bool check(const QString &fileId, const QString &storeId, std::function<void()> done);
    void applyStatus(const QString &fileId, const QString &status, const std::optional<QString> &lastError,
                     std::optional<qint64> usageBytes = std::nullopt);

private:
    void pump();
    void handleAnswer(const QString &fileId, const HttpResponse &response);

    ViewModel &m_viewModel;
    HttpClient &m_client;
    QTimer *m_timer = nullptr;
    double m_interval = 20.0;
    // The round: files still to check, the store they are checked under, the checks in flight.
    QStringList m_queue;
    QString m_storeId;
    QSet<QString> m_inFlight;
};
