// Finding and clean-up views over 100,000 account files (B7). Built as the target `find_bench` (links
// quenfold_ui_browser for the table model and its filter, quenfold_viewmodel for the store
// membership); run by scripts/bench as B7 with QT_QPA_PLATFORM=offscreen, or directly. Prints:
//
// 1. Typing a filter letter by letter into a table of 100,000 rows: per keystroke, the median time
//    of the model's filter (FileTableModel::setFilter, the rows it shows and their ids rebuilt) and
//    of a plain linear scan of the 100,000 names for the same text (QString::contains ignoring case),
//    and the ratio filter / scan. The first letter scans every row; later letters narrow.
// 2. "Not in Any Store" for 100,000 files and 100 stores holding 500 files each: the median time of
//    the set (StoreMembership::notInAnyStore) plus its rows built, sorted and handed to a model,
//    against the same for all 100,000 files (what "All Files" lists), and their ratio.

#include "GeneratedFiles.h"
#include "model/ProfileFile.h"
#include "model/VectorFile.h"
#include "ui/browser/FileRow.h"
#include "ui/browser/FileSorter.h"
#include "ui/browser/FileTableModel.h"
#include "viewmodel/FileFilter.h"
#include "viewmodel/StoreMembership.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QTextStream>

#include <algorithm>
#include <vector>

namespace {

constexpr int rowCount = 100'000;
constexpr int storeCount = 100;
constexpr int filesPerStore = 500;
constexpr int repetitions = 7;

QList<ProfileFile> makeFiles(const QUuid &profileId)
{
    GeneratedFiles files;
    files.count = rowCount;
    files.seed = 20261213;
    files.purposes = {QStringLiteral("assistants"), QStringLiteral("batch"), QStringLiteral("vision"),
                      QStringLiteral("user_data")};
    files.stems = {QStringLiteral("report"),   QStringLiteral("Invoice"),  QStringLiteral("caf\u00e9"),
                   QStringLiteral("notes"),    QStringLiteral("Zeitplan"), QStringLiteral("data"),
                   QStringLiteral("Contract"), QStringLiteral("summary")};
    files.bytesBelow = 5'000'000.0;
    return files.make(profileId);
}

void showRows(FileTableModel &model, const QList<ProfileFile> &files)
{
    std::vector<FileRow> rows;
    rows.reserve(size_t(files.size()));
    for (qsizetype i = 0; i < files.size(); ++i)
        rows.push_back(FileRow::fromProfileFile(files[i], i));
    FileSorter(SortField::createdAt, false).sort(rows);
    model.setRows(true, std::move(rows), false);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    const QUuid profileId = QUuid::createUuid();
    const QList<ProfileFile> files = makeFiles(profileId);

    // 1. Keystrokes.
    FileTableModel model;
    showRows(model, files);
    const QString typed = QStringLiteral("report-12");
    out << "B7 filter: " << rowCount << " rows, typing \"" << typed << "\", medians of " << repetitions << " runs\n";
    out << QStringLiteral("%1 %2 %3 %4 %5\n")
               .arg(QStringLiteral("text"), -12)
               .arg(QStringLiteral("shown"), 8)
               .arg(QStringLiteral("filter ms"), 10)
               .arg(QStringLiteral("scan ms"), 9)
               .arg(QStringLiteral("filter/scan"), 12);
    std::vector<std::vector<double>> filterMs(size_t(typed.size())), scanMs(size_t(typed.size()));
    std::vector<int> shown(size_t(typed.size()));
    int scanMatches = 0;
    for (int run = 0; run < repetitions; ++run) {
        model.setFilter(FileFilter());
        for (qsizetype letters = 1; letters <= typed.size(); ++letters) {
            const QString text = typed.left(letters);
            filterMs[size_t(letters - 1)].push_back(timeMs([&] { model.setFilter(FileFilter(text)); }));
            shown[size_t(letters - 1)] = model.fileCount();
            scanMs[size_t(letters - 1)].push_back(timeMs([&] {
                int matches = 0;
                for (const ProfileFile &file : files)
                    matches += file.name.contains(text, Qt::CaseInsensitive) ? 1 : 0;
                scanMatches = matches;
            }));
        }
    }
    double worstMs = 0;
    double worstRatio = 0;
    for (qsizetype letters = 1; letters <= typed.size(); ++letters) {
        const double filter = medianOf(filterMs[size_t(letters - 1)]);
        const double scan = medianOf(scanMs[size_t(letters - 1)]);
        worstMs = std::max(worstMs, filter);
        worstRatio = std::max(worstRatio, filter / scan);
        out << QStringLiteral("%1 %2 %3 %4 %5\n")
                   .arg(typed.left(letters), -12)
                   .arg(shown[size_t(letters - 1)], 8)
                   .arg(filter, 10, 'f', 2)
                   .arg(scan, 9, 'f', 2)
                   .arg(filter / scan, 12, 'f', 2);
    }
    out << "worst keystroke: " << QString::number(worstMs, 'f', 2)
        << " ms; worst filter/scan: " << QString::number(worstRatio, 'f', 2) << " (last scan matched " << scanMatches
        << " names)\n\n";

    // 2. "Not in Any Store".
    StoreMembership membership;
    QRandomGenerator random(7);
    for (int s = 0; s < storeCount; ++s) {
        QList<VectorFile> held;
        held.reserve(filesPerStore);
        for (int i = 0; i < filesPerStore; ++i) {
            VectorFile file;
            file.id = files.at(int(random.bounded(rowCount))).id;
            file.status = i % 50 == 0 ? QStringLiteral("failed") : QStringLiteral("completed");
            held.append(file);
        }
        membership.setStoreFiles(profileId, QStringLiteral("vs_%1").arg(s), held);
    }
    std::vector<double> derived, listed;
    qsizetype unusedCount = 0;
    for (int run = 0; run < repetitions; ++run) {
        FileTableModel derivedModel;
        derived.push_back(timeMs([&] {
            const QList<ProfileFile> unused = membership.notInAnyStore(profileId, files);
            unusedCount = unused.size();
            showRows(derivedModel, unused);
        }));
        FileTableModel listedModel;
        listed.push_back(timeMs([&] { showRows(listedModel, files); }));
    }
    const double derivedMs = medianOf(derived);
    const double listedMs = medianOf(listed);
    out << "B7 not in any store: " << rowCount << " files, " << storeCount << " stores of " << filesPerStore
        << " files; " << unusedCount << " in no store; medians of " << repetitions << " runs\n";
    out << "not in any store (set + rows shown): " << QString::number(derivedMs, 'f', 2)
        << " ms; all files (rows shown): " << QString::number(listedMs, 'f', 2)
        << " ms; ratio: " << QString::number(derivedMs / listedMs, 'f', 2) << "\n";
    return 0;
}
