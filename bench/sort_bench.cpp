// Sorting the file table's rows: 100,000 account files sorted by each field in both directions.
// Built as the target `sort_bench` (links quenfold_ui for the table model, the row builder and the
// sorter; quenfold_bench_support for the resident-size readings); run by scripts/bench as B5 with
// QT_QPA_PLATFORM=offscreen, or directly. Prints, per field and order: the median time of a whole
// rebuild (rows built with their composed keys, sorted, handed to the model), of the sort alone,
// and of std::stable_sort over the same raw values (the keys alone, default operator<), with the
// ratio sort / std::stable_sort; then the memory per row held by the model. Dates are made in UTC,
// as the service client makes them.

#include "BenchRun.h"
#include "GeneratedFiles.h"
#include "model/ProfileFile.h"
#include "ui/browser/FileRow.h"
#include "ui/browser/FileSorter.h"
#include "ui/browser/FileTableModel.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QTextStream>

#include <algorithm>
#include <vector>

namespace {

constexpr int rowCount = 100'000;
constexpr int repetitions = 7;

QList<ProfileFile> makeFiles(const QUuid &profileId)
{
    GeneratedFiles files;
    files.count = rowCount;
    files.seed = 20261212;
    files.purposes = {QStringLiteral("assistants"), QStringLiteral("batch"),     QStringLiteral("fine-tune"),
                      QStringLiteral("vision"),     QStringLiteral("user_data"), QStringLiteral("evals")};
    files.stems = {QStringLiteral("report"),          QStringLiteral("Invoice"), QStringLiteral("caf\u00e9"),
                   QStringLiteral("cafe\u0301-menu"), QStringLiteral("notes"),   QStringLiteral("\U0001F4C4 scan"),
                   QStringLiteral("Zeitplan"),        QStringLiteral("data")};
    files.bytesBelow = 5'000'000'000.0;
    return files.make(profileId);
}

std::vector<FileRow> buildRows(const QList<ProfileFile> &files)
{
    std::vector<FileRow> rows;
    rows.reserve(size_t(files.size()));
    for (const ProfileFile &file : files)
        rows.push_back(FileRow::fromProfileFile(file));
    return rows;
}

// std::stable_sort over the raw key values alone, in the same direction.
double baselineMs(const std::vector<FileRow> &rows, SortField field, bool ascending)
{
    if (field == SortField::name || field == SortField::status) {
        std::vector<QString> keys;
        keys.reserve(rows.size());
        for (const FileRow &row : rows)
            keys.push_back(field == SortField::name ? row.nameKey() : row.statusKey());
        return timeMs([&] {
            if (ascending)
                std::stable_sort(keys.begin(), keys.end());
            else
                std::stable_sort(keys.begin(), keys.end(), [](const QString &a, const QString &b) { return b < a; });
        });
    }
    std::vector<qint64> keys;
    keys.reserve(rows.size());
    for (const FileRow &row : rows)
        keys.push_back(field == SortField::size ? row.size : row.createdAtMs);
    return timeMs([&] {
        if (ascending)
            std::stable_sort(keys.begin(), keys.end());
        else
            std::stable_sort(keys.begin(), keys.end(), std::greater<qint64>());
    });
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    const QUuid profileId = QUuid::createUuid();

    const qint64 beforeFiles = BenchRun::residentKiB();
    const QList<ProfileFile> files = makeFiles(profileId);
    const qint64 afterFiles = BenchRun::residentKiB();

    FileTableModel model;
    {
        std::vector<FileRow> rows = buildRows(files);
        FileSorter(SortField::createdAt, false).sort(rows);
        model.setRows(true, std::move(rows), false);
    }
    const qint64 afterModel = BenchRun::residentKiB();

    out << "rows: " << rowCount << ", medians of " << repetitions << " runs\n";
    out << QStringLiteral("%1 %2 %3 %4 %5 %6\n")
               .arg(QStringLiteral("field/order"), -18)
               .arg(QStringLiteral("rebuild ms"), 11)
               .arg(QStringLiteral("sort ms"), 9)
               .arg(QStringLiteral("std ms"), 9)
               .arg(QStringLiteral("sort/std"), 9)
               .arg(QStringLiteral("rebuild/std"), 12);
    const std::vector<FileRow> prebuilt = buildRows(files);
    for (SortField field : SortFields::all) {
        for (bool ascending : {true, false}) {
            std::vector<double> rebuild, sortOnly, baseline;
            for (int run = 0; run < repetitions; ++run) {
                rebuild.push_back(timeMs([&] {
                    std::vector<FileRow> rows = buildRows(files);
                    FileSorter(field, ascending).sort(rows);
                    model.setRows(true, std::move(rows), false);
                }));
                std::vector<FileRow> copy = prebuilt;
                sortOnly.push_back(timeMs([&] { FileSorter(field, ascending).sort(copy); }));
                baseline.push_back(baselineMs(prebuilt, field, ascending));
            }
            const double r = medianOf(rebuild), s = medianOf(sortOnly), b = medianOf(baseline);
            out << QStringLiteral("%1 %2 %3 %4 %5 %6\n")
                       .arg(SortFields::rawValue(field) +
                                (ascending ? QStringLiteral(" asc") : QStringLiteral(" desc")),
                            -18)
                       .arg(r, 11, 'f', 1)
                       .arg(s, 9, 'f', 1)
                       .arg(b, 9, 'f', 1)
                       .arg(s / b, 9, 'f', 2)
                       .arg(r / b, 12, 'f', 2);
        }
    }
    out << "memory per row: view model records "
        << QString::number(double(afterFiles - beforeFiles) * 1024 / rowCount, 'f', 0) << " B, table model rows "
        << QString::number(double(afterModel - afterFiles) * 1024 / rowCount, 'f', 0)
        << " B (resident size growth / rows)\n";
    return 0;
}
