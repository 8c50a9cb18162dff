/*
 * Makes account files from a seeded generator, so one seed gives the same list every run. Also
 * gives the median used to sum up repeated timings.
 */
#include "GeneratedFiles.h"

#include <QDateTime>
#include <QRandomGenerator>

#include <algorithm>

QList<ProfileFile> GeneratedFiles::make(const QUuid &profileId) const
{
    // Each file draws its values in a fixed order, so reordering the draws changes every file
    // after the first.
    QRandomGenerator random(seed);
    QList<ProfileFile> files;
    files.reserve(count);
    for (int i = 0; i < count; ++i) {
        ProfileFile file;
        file.id = QStringLiteral("file-%1").arg(random.generate64(), 16, 16, QLatin1Char('0'));
        file.name = stems.at(int(random.bounded(stems.size()))) + QStringLiteral("-%1.pdf").arg(random.bounded(50'000));
        file.purpose = purposes.at(int(random.bounded(purposes.size())));
        file.objectType = QStringLiteral("file");
        file.createdAt = QDateTime::fromSecsSinceEpoch(1'600'000'000 + random.bounded(100'000'000), Qt::UTC);
        file.bytes = qint64(random.bounded(bytesBelow));
        file.profileId = profileId;
        files.append(file);
    }
    return files;
}

double medianOf(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    // Takes the element at size / 2 after sorting. Seven timings give index 3, the middle one; an
    // even count gives the upper of the two middle values.
    return values[values.size() / 2];
}
