#pragma once

#include <QHash>
#include <QObject>
#include <QSet>
#include <QString>
#include <QTimer>
#include <QUuid>

class HttpClient;
class ViewModel;
struct StoreData;

// Keeps a store's own figures (file counts, usage, status) in step with what this session changes in
// it. A store whose files were added, removed or finished indexing is asked for again, at most once a
// second and never twice at once, and its entry in the list of stores is replaced by the answer. A
// failed refresh leaves the entry as it was, with one log line: nothing the user did failed.
class StoreRefresh final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(StoreRefresh)

public:
    StoreRefresh(ViewModel &viewModel, HttpClient &client, QObject *parent = nullptr);
    ~StoreRefresh() override;

    void storeChanged(const QString &storeId, const QUuid &profileId);
    bool isPending(const QString &storeId) const;
    // How long changes gather before the stores are asked for (tests shorten it).
    void setDelay(int milliseconds);

private:
    void fetchPending();
    void fetch(const QString &storeId, const QUuid &profileId);
    void apply(const QUuid &profileId, const StoreData &data);

    ViewModel &m_viewModel;
    HttpClient &m_client;
    QTimer m_timer;
    QHash<QString, QUuid> m_pending;
    QSet<QString> m_inFlight;
};
