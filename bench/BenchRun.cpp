/*
 * Turns a benchmark's "--name value" command line into a set of named values, and serves the
 * pieces the benchmark programs share from it: the service address and key, a view model
 * configuration kept inside a scratch directory, the benchmark profile, and the result record
 * written as one JSON line. Memory readings come from the kernel's per-process status file through
 * one helper used for both the current and the peak resident size. resetPeak clears the kernel's
 * peak, so a later peak reading covers only the work after it. fromArguments must succeed before
 * any value is read.
 */
#include "BenchRun.h"

#include "viewmodel/ViewModel.h"

#include <QFile>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <cstdio>

namespace {

// Searches every line of the status text, since the multiline option lets ^ match at each line
// start, and returns the digits of "name: <digits> kB". For example "VmRSS:   51234 kB" gives
// 51234. Returns -1 when the file cannot be opened or the field is absent.
qint64 statusFieldKiB(const char *name)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) {
        return -1;
    }
    const QString text = QString::fromLatin1(status.readAll());
    const QRegularExpression pattern(QStringLiteral("^%1:\\s+(\\d+) kB").arg(QLatin1String(name)),
                                     QRegularExpression::MultilineOption);
    const auto match = pattern.match(text);
    return match.hasMatch() ? match.captured(1).toLongLong() : -1;
}

} // namespace

std::optional<BenchRun> BenchRun::fromArguments(const QStringList &arguments, const QStringList &required)
{
    BenchRun run;
    // Index 0 is the program path, so pairs start at 1. "prog --key k --result r.json" stores
    // key=k and result=r.json. A name without "--", or a last name with no value after it, rejects
    // the whole command line. A repeated name keeps its last value.
    for (qsizetype i = 1; i < arguments.size(); i += 2) {
        const QString &name = arguments.at(i);
        if (!name.startsWith(QLatin1String("--")) || i + 1 >= arguments.size()) {
            std::fprintf(stderr, "bad argument: %s\n", qPrintable(name));
            return std::nullopt;
        }
        run.m_values.insert(name.mid(2), arguments.at(i + 1));
    }
    // Checked only after every pair is read, so required names may come in any order.
    for (const QString &name : required) {
        if (!run.m_values.contains(name)) {
            std::fprintf(stderr, "missing --%s\n", qPrintable(name));
            return std::nullopt;
        }
    }
    return run;
}

QString BenchRun::value(const QString &name, const QString &fallback) const
{
    // A name that was not given yields the fallback, which is empty by default.
    return m_values.value(name).toString(fallback);
}

QString BenchRun::baseUrl() const
{
    return value(QStringLiteral("base-url"));
}

QString BenchRun::key() const
{
    return value(QStringLiteral("key"));
}

bool BenchRun::writeResult(const QJsonObject &record) const
{
    // Truncate replaces any earlier record, so the file holds only this run's line.
    QFile file(value(QStringLiteral("result")));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        std::fprintf(stderr, "cannot write the result file\n");
        return false;
    }
    file.write(QJsonDocument(record).toJson(QJsonDocument::Compact));
    file.write("\n");
    // The device's error is checked after both writes, so a write that failed still returns false.
    return file.error() == QFileDevice::NoError;
}

qint64 BenchRun::residentKiB()
{
    return statusFieldKiB("VmRSS");
}

qint64 BenchRun::peakResidentKiB()
{
    return statusFieldKiB("VmHWM");
}

void BenchRun::resetPeak()
{
    // Writing 5 to clear_refs resets the peak resident set size the kernel reports.
    QFile clearRefs(QStringLiteral("/proc/self/clear_refs"));
    if (clearRefs.open(QIODevice::WriteOnly)) {
        clearRefs.write("5");
    }
}

ViewModelConfig BenchRun::viewModelConfig(const QTemporaryDir &scratch)
{
    ViewModelConfig config;
    // Settings live inside the scratch directory and vanish with it.
    config.settingsPath = scratch.filePath(QStringLiteral("settings.ini"));
    config.secretServiceName = QStringLiteral("app.vestrova.quenfold.bench");
    config.useReachabilityMonitor = false;
    return config;
}

QUuid BenchRun::addProfile(ViewModel &viewModel) const
{
    viewModel.addProfile(QStringLiteral("Bench"), key(), baseUrl());
    // The new profile's id is read back as the selected profile. When none is selected, the null
    // QUuid is returned.
    return viewModel.selectedProfileId().value_or(QUuid());
}
