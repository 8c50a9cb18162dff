#include "util/ByteSize.h"

#include <QCoreApplication>
#include <QLocale>

#include <algorithm>
#include <cmath>

namespace {

// Rounded to at most `decimals` places, without trailing zeros, in the user's locale ("1.5" or "1,5").
QString trimmedNumber(double value, int decimals)
{
    const double scale = std::pow(10.0, decimals);
    return QLocale().toString(std::round(value * scale) / scale, 'f', QLocale::FloatingPointShortest);
}

} // namespace

QString formatByteSize(qint64 bytes)
{
    const double value = double(std::max<qint64>(bytes, 0));
    if (value < 999'500.0) {
        // Whole kilobytes; a file of a few bytes still shows 1 KB rather than 0.
        double kb = std::round(value / 1000.0);
        if (kb < 1.0 && value > 0)
            kb = 1.0;
        return QCoreApplication::translate("ByteSize", "%1 KB").arg(trimmedNumber(kb, 0));
    }
    if (value < 999'950'000.0)
        return QCoreApplication::translate("ByteSize", "%1 MB").arg(trimmedNumber(value / 1e6, 1));
    return QCoreApplication::translate("ByteSize", "%1 GB").arg(trimmedNumber(value / 1e9, 2));
}
