#pragma once

#include "model/VectorStore.h"
#include "viewmodel/ViewModel.h"

#include <QList>
#include <QLocale>
#include <QMetaType>
#include <QString>
#include <QUrl>

// One file a batch could not handle: its id (empty for an upload the service never took), its name
// when known, and why, in the service's words or the network's.
struct BatchFailure
{
    QString id;
    QString name;
    QString reason;
    // The local file of a failed upload, which a retry sends again.
    QUrl source;
    // The store a failed file was taken out of or attached to, when a batch spans stores (initialised
    // here so the batches of one store need not name it).
    QString storeId = {};
};

// How a batch ended, and what a retry of its failures is bound to: the same profile (key and host
// taken when the first run was confirmed) and the same store.
struct BatchOutcome
{
    // failedRemoval and reindex: "Remove from Store" and "Retry Indexing" on failed store files, each
    // file in its own store.
    enum class Kind { deletion, removal, upload, addToStore, failedRemoval, reindex };

    Kind kind = Kind::deletion;
    int total = 0;
    int succeeded = 0;
    bool cancelled = false;
    QList<BatchFailure> failures;

    RequestProfile sender;
    // The store of a removal, a store upload or an add; empty for the account.
    QString storeId;
    // The store as the window names it (its name, or its id when unnamed).
    QString storeName;
    // The whole store of an add, whose own profile sends the requests.
    VectorStore store;
    // The purpose of an upload to the account.
    QString purpose;

    // The one-line summary the window shows, numbers grouped as `locale` does.
    QString summaryText(const QLocale &locale = QLocale()) const;
    // The failures as tab-separated text with a header line, for the clipboard.
    QString failuresText() const;
    QStringList failedIds() const;
};

Q_DECLARE_METATYPE(BatchOutcome)
