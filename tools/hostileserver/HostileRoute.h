#pragma once

#include <QByteArray>
#include <QString>

// The service route a request names; ids are percent-decoded segment by segment.
struct HostileRoute
{
    enum class Kind {
        Unknown,
        Files,      // /v1/files
        File,       // /v1/files/{fileId}
        Stores,     // /v1/vector_stores
        Store,      // /v1/vector_stores/{storeId}
        StoreFiles, // /v1/vector_stores/{storeId}/files
        StoreFile,  // /v1/vector_stores/{storeId}/files/{fileId}
        Control,    // /__control/{name}
    };
    Kind kind = Kind::Unknown;
    QString storeId;
    QString fileId;
    QString controlName;

    static HostileRoute parse(const QByteArray &path);
    bool isListing() const { return kind == Kind::Files || kind == Kind::Stores || kind == Kind::StoreFiles; }
};
