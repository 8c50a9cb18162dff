#pragma once

#include "model/ResponseFormats.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <optional>

// One file a store search found: the chunks that matched, best first as the service ranked them.
struct SearchHit
{
    QString fileId;
    QString filename;
    double score = 0;
    QVariantMap attributes;
    QStringList chunks;
};

struct SearchResultsPage
{
    // The query as the service ran it (rewritten when that was asked).
    QStringList searchQuery;
    QList<SearchHit> hits;
    bool hasMore = false;
};

// One page of a store file's parsed text.
struct FileContentPage
{
    QStringList texts;
    bool hasMore = false;
    std::optional<QString> nextPage;
};

// The answers of the store routes that are not listings, read as strictly as ResponseFormats reads:
// required members present, not null and of their JSON type; anything else rejects the body.
DecodeResult<StoreData> decodeStoreObject(const QByteArray &body);
DecodeResult<SearchResultsPage> decodeSearchResultsPage(const QByteArray &body);
DecodeResult<FileContentPage> decodeFileContentPage(const QByteArray &body);
