#include "SeededDraw.h"

namespace {

// splitmix64: cheap, and every input bit reaches every output bit.
quint64 mix(quint64 x)
{
    x += 0x9e3779b97f4a7c15ULL;
    x = (x ^ (x >> 30)) * 0xbf58476d1ce4e5b9ULL;
    x = (x ^ (x >> 27)) * 0x94d049bb133111ebULL;
    return x ^ (x >> 31);
}

// FNV-1a over UTF-16 code units: fixed across runs and Qt versions, unlike qHash.
quint64 textHash(const QString &text)
{
    quint64 hash = 0xcbf29ce484222325ULL;
    for (const QChar c : text) {
        hash ^= c.unicode();
        hash *= 0x100000001b3ULL;
    }
    return hash;
}

} // namespace

double SeededDraw::unit(quint64 seed, const QString &text, quint64 index, quint64 salt)
{
    const quint64 value = mix(mix(mix(seed) ^ textHash(text)) ^ mix(index * 2 + 1) ^ (salt << 1));
    return double(value >> 11) * 0x1.0p-53;
}
