#pragma once

#include "model/ApiProfile.h"
#include "model/ProfileFile.h"
#include "model/VectorFile.h"
#include "model/VectorStore.h"

#include <QString>

// The lines the listing commands print. Plain lines are tab-separated for reading (sizes and dates
// in the user's locale, control characters of names replaced); JSON lines are for scripts, one
// compact object per line, with raw numbers and Unix times. Their shapes are part of the
// command's interface (see the man page) and only ever gain members.
class RecordLines final
{
public:
    RecordLines() = delete;

    // {"id", "name", "base_url", "selected"}; never the key.
    static QString profile(const ApiProfile &profile, const QString &baseUrl, bool selected, bool json);
    // {"id", "name", "purpose", "bytes", "created_at"}
    static QString file(const ProfileFile &file, bool json);
    // {"id", "name", "created_at"}
    static QString store(const VectorStore &store, bool json);
    // {"id", "store_id", "status", "usage_bytes", "created_at"}
    static QString storeFile(const VectorFile &file, bool json);

    // A service-provided text made safe for one terminal line.
    static QString plainText(const QString &text);
};
