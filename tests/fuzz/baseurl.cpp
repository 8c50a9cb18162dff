// Base-URL cleaning never crashes, prints a bounded number of lines, and is idempotent: what it returns is stored
// and cleaned again before every request, so a second cleaning must not change it.
#include "model/BaseUrl.h"

#include "FuzzCheck.h"
#include "util/Log.h"

#include <QStringList>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString raw = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));

    QStringList lines;
    const LogSink sink([&lines](const QString &line) { lines.append(line); });

    const QString once = cleanBaseUrl(raw);
    const QStringList firstLines = lines;
    const QString twice = cleanBaseUrl(once);

    FUZZ_CHECK(twice == once, QStringLiteral("raw:   '%1'\nonce:  '%2'\ntwice: '%3'").arg(raw, once, twice));
    // The original, the prefix, one trailing-slash line, the host and the result at most, however many slashes.
    FUZZ_CHECK(firstLines.size() <= 5, firstLines.join(QLatin1Char('\n')));
    const QString lower = once.toLower();
    FUZZ_CHECK(lower.startsWith(QLatin1String("http://")) || lower.startsWith(QLatin1String("https://")),
               QStringLiteral("'%1' -> '%2'").arg(raw, once));
    return 0;
}
