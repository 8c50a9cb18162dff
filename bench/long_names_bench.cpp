// Sorting rows whose names are megabytes long, as a hostile server can send them. Built as the target
// `long_names_bench` (links quenfold_ui_browser); run directly with QT_QPA_PLATFORM=offscreen. For each
// case it prints the median time to build the rows (their composed sort keys included) and to sort
// them by name in both directions, and how many name characters the rows hold. Names within a case
// share all but their last characters, the worst case for a comparison, so sort time over name
// length shows whether the sort compares in one pass (linear) or worse.

#include "model/ProfileFile.h"
#include "ui/browser/FileRow.h"
#include "ui/browser/FileSorter.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTextStream>

#include <algorithm>
#include <vector>

namespace {

constexpr int repetitions = 5;

struct Case
{
    int rows;
    qsizetype nameLength;
};

QList<ProfileFile> makeFiles(const Case &c)
{
    QList<ProfileFile> files;
    const QString shared(c.nameLength - 6, QLatin1Char('x'));
    for (int i = 0; i < c.rows; ++i) {
        ProfileFile file;
        file.id = QStringLiteral("file-long-%1").arg(i);
        // Reverse order, so the sort has work to do.
        file.name = shared + QStringLiteral("%1").arg(c.rows - i, 6, 10, QLatin1Char('0'));
        file.createdAt = QDateTime::fromSecsSinceEpoch(1'700'000'000 + i, Qt::UTC);
        files.append(file);
    }
    return files;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    const Case cases[] = {{3, 10 * 1024 * 1024}, {3, 1024 * 1024}, {30, 1024 * 1024}, {300, 100 * 1024}};
    for (const Case &c : cases) {
        const QList<ProfileFile> files = makeFiles(c);
        std::vector<double> buildMs;
        std::vector<double> sortMs;
        for (int r = 0; r < repetitions; ++r) {
            QElapsedTimer timer;
            timer.start();
            std::vector<FileRow> rows;
            rows.reserve(size_t(files.size()));
            for (const ProfileFile &file : files)
                rows.push_back(FileRow::fromProfileFile(file));
            buildMs.push_back(timer.nsecsElapsed() / 1e6);
            timer.restart();
            FileSorter(SortField::name, true).sort(rows);
            FileSorter(SortField::name, false).sort(rows);
            sortMs.push_back(timer.nsecsElapsed() / 1e6);
        }
        out << c.rows << " names of " << c.nameLength << " characters (" << qint64(c.rows) * c.nameLength
            << " in all): build " << median(buildMs) << " ms, sort both ways " << median(sortMs) << " ms\n";
        out.flush();
    }
    return 0;
}
