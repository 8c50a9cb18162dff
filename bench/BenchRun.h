#pragma once

#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <QUuid>

#include <optional>

class QTemporaryDir;
class ViewModel;
struct ViewModelConfig;

// What one benchmark program of ours is given on its command line and hands back to the runner:
// the service to talk to, the account key, where to write the result record, and any named extra
// values. Kept small on purpose; the peers read the same options.
class BenchRun final
{
public:
    // Reads "--name value" pairs; returns nothing (after printing why) when one is malformed or a
    // required one is missing.
    static std::optional<BenchRun> fromArguments(const QStringList &arguments, const QStringList &required);

    QString value(const QString &name, const QString &fallback = {}) const;
    QString baseUrl() const;
    QString key() const;

    // A view model's storage inside `scratch`, under the benchmarks' own secret-store name.
    static ViewModelConfig viewModelConfig(const QTemporaryDir &scratch);
    // Adds the benchmark's profile (this run's key and base URL) and returns its id.
    QUuid addProfile(ViewModel &viewModel) const;

    // Writes the record as one JSON line to the --result file; false when it cannot be written.
    bool writeResult(const QJsonObject &record) const;

    // Resident set size now and at its peak since the last resetPeak(), in KiB, from the kernel.
    static qint64 residentKiB();
    static qint64 peakResidentKiB();
    static void resetPeak();

private:
    QJsonObject m_values;
};
