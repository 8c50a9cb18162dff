#pragma once

#include "HostileOptions.h"
#include "HostileReply.h"
#include "HostileRequest.h"

// Decides the answer to each service request for the mode of the run. Routes the mode does not torture
// answer like a small, well-behaved account: three files and one store holding them.
class ModePlayer final
{
public:
    explicit ModePlayer(const HostileOptions &options);

    HostileReply answer(const HostileRequest &request);
    // How fast the body of this request is to be read; 0 means as fast as it comes.
    qint64 bodyBytesPerSecond(const HostileRequest &request) const;

private:
    HostileReply routeAnswer(const HostileRequest &request);
    HostileReply filesListing(const HostileRequest &request) const;
    HostileReply storesListing(const HostileRequest &request) const;
    HostileReply storeFilesListing(const HostileRequest &request) const;
    HostileReply storeFileStatus(const HostileRequest &request) const;
    HostileReply uploaded(const HostileRequest &request);
    HostileReply attached(const HostileRequest &request) const;
    HostileReply createdStore(const HostileRequest &request);
    // One page of count generated stores (count < 0: no end) named prefix + index.
    HostileReply pagedStores(const HostileRequest &request, qint64 count, const QByteArray &prefix) const;
    HostileReply repeatedStorePage(const HostileRequest &request) const;
    HostileReply stuckStoreFiles(const HostileRequest &request) const;

    HostileOptions m_options;
    qint64 m_count = 0;
    qint64 m_created = 0;
};
