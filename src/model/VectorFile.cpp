/*
 * Matches the two still-processing file statuses, ignoring letter case.
 */
#include "model/VectorFile.h"

bool isInProgressStatus(const QString &status)
{
    const QString lower = status.toLower();
    return lower == QLatin1String("in_progress") || lower == QLatin1String("chunks_queued");
}
