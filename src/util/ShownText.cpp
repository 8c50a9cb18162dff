/*
 * Cuts long text to maxShownTextLength characters plus an ellipsis, stepping back one when the cut
 * would split a surrogate pair.
 */
#include "util/ShownText.h"

QString shownText(const QString &text)
{
    if (text.size() <= maxShownTextLength)
        return text;
    qsizetype cut = maxShownTextLength;
    if (text.at(cut - 1).isHighSurrogate() && text.at(cut).isLowSurrogate())
        --cut;
    return text.first(cut) + QChar(0x2026);
}
