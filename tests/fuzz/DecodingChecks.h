#pragma once

#include "FuzzCheck.h"
#include "model/RecordBuilding.h"
#include "model/ResponseFormats.h"

// Checks shared by the decoder harnesses.

inline QString describeError(const ServiceError &error)
{
    return QStringLiteral("%1 %2: %3").arg(error.domain).arg(error.code).arg(error.description);
}

// A body that cannot be read is reported as one decoding error of a known kind, with a reason.
inline void checkRejection(const ServiceError &error)
{
    FUZZ_CHECK(error.domain == QLatin1String(kDecodingErrorDomain), describeError(error));
    FUZZ_CHECK(error.code >= qint64(DecodingErrorCode::dataCorrupted) &&
                   error.code <= qint64(DecodingErrorCode::typeMismatch),
               describeError(error));
    FUZZ_CHECK(!error.description.isEmpty(), describeError(error));
}

// The instant shown for a count of seconds is that count, in UTC, whenever it can be shown at all.
inline void checkDate(qint64 seconds, const QDateTime &shown)
{
    FUZZ_CHECK(shown == dateFromUnixSeconds(seconds), QString::number(seconds));
    if (shown.isValid())
        FUZZ_CHECK(shown.toSecsSinceEpoch() == seconds && shown.timeSpec() == Qt::UTC, QString::number(seconds));
}
