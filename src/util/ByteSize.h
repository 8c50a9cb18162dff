#pragma once

#include <QString>

// The one way a byte count is shown to the user, everywhere: the table, its totals, the sidebar, the
// details pane, confirmations, progress and the command line. Decimal units (1 KB = 1000 bytes), only
// KB, MB or GB: never bytes, never TB; whole KB, MB to one place and GB to two, without trailing zeros,
// in the user's locale. A few bytes still show as 1 KB.
QString formatByteSize(qint64 bytes);
