#pragma once

#include <QString>

// Numbers in [0, 1) that depend only on a seed, a text and a counter, so a seeded outcome does not
// change with the order in which unrelated requests arrive.
class SeededDraw final
{
public:
    static double unit(quint64 seed, const QString &text, quint64 index = 0, quint64 salt = 0);
};
