/*
 * Holds the table of fault modes, each with its command-line name, help text and default --count,
 * and answers lookups by name, by mode, and of the count a run should use. All three lookups scan
 * the same table in order, so the first matching entry wins, and a name or mode absent from it
 * gives an empty or zero result.
 */
#include "HostileOptions.h"

const QList<HostileModeInfo> &HostileOptions::modes()
{
    // Built once on first use as a function-local static and shared by every lookup; the last
    // field is the mode's default count, 0 where the mode takes none.
    static const QList<HostileModeInfo> table{
        {HostileMode::EndlessBody, QStringLiteral("endless-body"),
         QStringLiteral("listings answer 200 with a chunked JSON body that never ends"), 0},
        {HostileMode::HugeHeaders, QStringLiteral("huge-headers"),
         QStringLiteral("every service route answers --count header lines of 8 KiB, then nothing"), 200},
        {HostileMode::Drip, QStringLiteral("drip"),
         QStringLiteral("valid answers whose body comes one byte every --drip-interval-ms"), 0},
        {HostileMode::EndlessPagesStores, QStringLiteral("endless-pages-stores"),
         QStringLiteral("the store listing always has more, each page with new stores and a new cursor"), 0},
        {HostileMode::RepeatCursorFiles, QStringLiteral("repeat-cursor-files"),
         QStringLiteral("the file listing always has more and always gives the same page and last_id"), 0},
        {HostileMode::RepeatedStorePages, QStringLiteral("repeated-store-pages"),
         QStringLiteral("--count store pages, each listing the same --count stores under a new cursor"), 3},
        {HostileMode::StuckInProgress, QStringLiteral("stuck-in-progress"),
         QStringLiteral("--count files in store vs_stuck stay in_progress forever"), 5000},
        {HostileMode::ManyStores, QStringLiteral("many-stores"), QStringLiteral("--count stores, paged"), 100000},
        {HostileMode::LongNames, QStringLiteral("long-names"),
         QStringLiteral("the file listing has --count files whose names are --name-bytes long"), 3},
        {HostileMode::HugeListing, QStringLiteral("huge-listing"),
         QStringLiteral("a valid file listing of about --bytes bytes, streamed"), 0},
        {HostileMode::InvalidUtf8Name, QStringLiteral("invalid-utf8-name"),
         QStringLiteral("a file listing of 10 files, one named with invalid UTF-8"), 0},
        {HostileMode::Store401, QStringLiteral("store-401"),
         QStringLiteral("the store listing answers 401 invalid_api_key"), 0},
        {HostileMode::SlowUploadSink, QStringLiteral("slow-upload-sink"),
         QStringLiteral("request bodies are read at --sink-bytes-per-second"), 0},
    };
    return table;
}

std::optional<HostileMode> HostileOptions::modeNamed(const QString &name)
{
    for (const HostileModeInfo &info : modes()) {
        if (info.name == name)
            return info.mode;
    }
    // An unknown name gives nullopt, letting the caller reject it.
    return std::nullopt;
}

QString HostileOptions::nameOf(HostileMode mode)
{
    for (const HostileModeInfo &info : modes()) {
        if (info.mode == mode)
            return info.name;
    }
    // Empty only for a mode missing from the table.
    return {};
}

qint64 HostileOptions::effectiveCount() const
{
    // Any count of 0 or more, 0 included, overrides the default; only a negative count such as the
    // -1 default falls back to the table.
    if (count >= 0)
        return count;
    for (const HostileModeInfo &info : modes()) {
        if (info.mode == mode)
            return info.defaultCount;
    }
    // A mode missing from the table counts as 0, the same as a mode without a count.
    return 0;
}
