#pragma once

#include <QList>
#include <QString>
#include <QtGlobal>

#include <optional>

// The fault a run plays; one per process.
enum class HostileMode {
    EndlessBody,
    HugeHeaders,
    Drip,
    EndlessPagesStores,
    RepeatCursorFiles,
    RepeatedStorePages,
    StuckInProgress,
    ManyStores,
    LongNames,
    HugeListing,
    InvalidUtf8Name,
    Store401,
    SlowUploadSink,
};

struct HostileModeInfo
{
    HostileMode mode;
    QString name;
    QString description;
    // What --count means in this mode and its default; 0 when the mode has no count.
    qint64 defaultCount = 0;
};

// Every setting of one run. A count of -1 means "the mode's default".
struct HostileOptions
{
    HostileMode mode = HostileMode::EndlessBody;
    qint64 count = -1;
    int dripIntervalMs = 2000;
    int statusDelayMs = 200;
    qint64 bytes = 200'000'000;
    qint64 nameBytes = 10 * 1024 * 1024;
    qint64 sinkBytesPerSecond = 65536;

    static const QList<HostileModeInfo> &modes();
    static std::optional<HostileMode> modeNamed(const QString &name);
    static QString nameOf(HostileMode mode);

    // The count asked for, or the mode's default.
    qint64 effectiveCount() const;
};
