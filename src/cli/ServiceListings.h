#pragma once

#include "model/ProfileFile.h"
#include "model/ServiceError.h"
#include "model/VectorFile.h"
#include "model/VectorStore.h"

#include <QList>
#include <QObject>
#include <QString>

#include <functional>
#include <optional>

class CliSession;

// The complete listings the commands print, each followed to its last page and read by the same
// decoders as the window's. `done` is called once, later, with everything listed or the error.
class ServiceListings final
{
public:
    ServiceListings() = delete;

    struct Ending
    {
        std::optional<ServiceError> error;
        // A paging limit ended the listing while the service said there was more.
        bool cutShort = false;
    };

    using FilesDone = std::function<void(const QList<ProfileFile> &, const Ending &)>;
    using StoresDone = std::function<void(const QList<VectorStore> &, const Ending &)>;
    using StoreFilesDone = std::function<void(const QList<VectorFile> &, const Ending &)>;

    // Says on standard error that a paging limit ended the listing, when one did.
    static void warnIfCutShort(const Ending &ending);

    // The account's files; only those of `purpose` when it is not empty.
    static void files(const CliSession &session, const QString &purpose, QObject *context, FilesDone done);
    static void stores(const CliSession &session, QObject *context, StoresDone done);
    // A store's files; only those of `status` when it is not empty.
    static void storeFiles(const CliSession &session, const QString &storeId, const QString &status, QObject *context,
                           StoreFilesDone done);
};
