#pragma once

#include "model/ProfileFile.h"

#include <QElapsedTimer>
#include <QList>
#include <QStringList>
#include <QUuid>

#include <vector>

// Account files made up for the benchmarks of the table's rows: names from a few stems and a number,
// purposes, creation times and sizes drawn from a generator seeded by `seed`, so a program gets the same
// files every run.
struct GeneratedFiles
{
    int count = 100'000;
    quint32 seed = 0;
    QStringList purposes;
    QStringList stems;
    // Sizes are drawn below this many bytes.
    double bytesBelow = 0;

    QList<ProfileFile> make(const QUuid &profileId) const;
};

// The median of a benchmark's repeated timings.
double medianOf(std::vector<double> values);

// How long `work` took, in milliseconds.
template <typename Work> double timeMs(Work &&work)
{
    QElapsedTimer timer;
    timer.start();
    work();
    return double(timer.nsecsElapsed()) / 1e6;
}
