/*
 * Produces large or endless response bodies as PieceSource callables. Each call returns the next
 * chunk, driven by state in a shared_ptr the lambda captures, so copies of one source advance
 * together. Each generator appends whole items until a piece reaches kPieceBytes, so the last item
 * may push it past, and the first piece of a listing starts with listStart. The bounded listings
 * append listEnd once and then return empty pieces. The endless listing never closes its array,
 * and hugeHeaders writes a status line and padding headers instead of a JSON body.
 */
#include "StreamedBodies.h"

#include "ServiceJson.h"

#include <memory>

namespace StreamedBodies {

namespace {

constexpr qsizetype kPieceBytes = 64 * 1024;
constexpr qsizetype kHeaderLineBytes = 8 * 1024;

QByteArray hugeFileId(qint64 index)
{
    // Ids are zero-padded to eight digits, so index 5 is file-huge-00000005; the first and last
    // written become first_id and last_id.
    return ServiceJson::quoted("file-huge-" + QByteArray::number(index).rightJustified(8, '0'));
}

QByteArray hugeFileItem(qint64 index)
{
    // Sizes cycle through 1000 to 1996 by index, and each item is one second older than the one
    // before it.
    return ServiceJson::file(hugeFileId(index),
                             ServiceJson::quoted("huge-" + QByteArray::number(index).rightJustified(8, '0') + ".txt"),
                             1000 + index % 997, 1800000000 - index);
}

const QByteArray &filler()
{
    // The buffer is built once: the 36-character pattern is repeated and cut to exactly
    // kPieceBytes, so left(take) with take up to kPieceBytes always finds enough bytes.
    static const QByteArray bytes = [] {
        QByteArray pattern;
        pattern.reserve(kPieceBytes);
        while (pattern.size() < kPieceBytes)
            pattern += "abcdefghijklmnopqrstuvwxyz0123456789";
        pattern.truncate(kPieceBytes);
        return pattern;
    }();
    return bytes;
}

} // namespace

PieceSource endlessListing(std::function<QByteArray(qint64 index)> itemAt)
{
    // -1 means listStart is still to be sent; after that the value is the index of the next item.
    auto next = std::make_shared<qint64>(-1);
    return [next, itemAt = std::move(itemAt)] {
        QByteArray piece;
        if (*next < 0) {
            piece = ServiceJson::listStart();
            *next = 0;
        }
        // A comma goes before every item but the first. Each call returns at least one item and
        // never writes listEnd, so the array is never closed.
        while (piece.size() < kPieceBytes) {
            if (*next > 0)
                piece += ',';
            piece += itemAt((*next)++);
        }
        return piece;
    };
}

PieceSource hugeFileListing(qint64 targetBytes)
{
    struct State
    {
        qint64 next = 0;
        qint64 written = 0;
        bool ended = false;
    };
    auto state = std::make_shared<State>();
    return [state, targetBytes] {
        if (state->ended)
            return QByteArray();
        QByteArray piece;
        if (state->next == 0)
            piece = ServiceJson::listStart();
        // written counts only earlier pieces, so items stop once this piece would reach
        // targetBytes. The body ends at or just past the target, plus the closing listEnd. A
        // target smaller than listStart gives one piece: the start and an end with null ids.
        while (piece.size() < kPieceBytes && state->written + piece.size() < targetBytes) {
            if (state->next > 0)
                piece += ',';
            piece += hugeFileItem(state->next++);
        }
        state->written += piece.size();
        if (state->written >= targetBytes) {
            piece += ServiceJson::listEnd(state->next > 0 ? hugeFileId(0) : QByteArray("null"),
                                          state->next > 0 ? hugeFileId(state->next - 1) : QByteArray("null"), false);
            state->ended = true;
        }
        return piece;
    };
}

PieceSource longNameFileListing(qint64 count, qint64 nameBytes)
{
    struct State
    {
        qint64 file = 0;
        qint64 nameLeft = -1; // filler still to send for the current name; -1 before its start
        bool ended = false;
    };
    auto state = std::make_shared<State>();
    return [state, count, nameBytes] {
        QByteArray piece;
        if (state->ended)
            return piece;
        // listStart is sent only on the very first call, when file 0 has no name begun.
        if (state->file == 0 && state->nameLeft < 0)
            piece = ServiceJson::listStart();
        while (piece.size() < kPieceBytes && state->file < count) {
            const QByteArray prefix = "long-" + QByteArray::number(state->file + 1) + '-';
            if (state->nameLeft < 0) {
                if (state->file > 0)
                    piece += ',';
                piece += ServiceJson::fileBeforeName(
                    ServiceJson::quoted("file-long-" + QByteArray::number(state->file + 1)));
                piece += '"' + prefix;
                // The filler length makes the name (prefix, filler and .txt) exactly nameBytes
                // when that is large enough. For example, with nameBytes 100 and file 1, prefix
                // long-1- takes 7 bytes and leaves 89 of filler. A smaller nameBytes gives no
                // filler and a name longer than asked.
                state->nameLeft = std::max<qint64>(nameBytes - prefix.size() - 4, 0);
            }
            // A name longer than one piece spreads across calls: nameLeft carries over, and the
            // next call goes on inside the open string with no comma or new object start.
            const qint64 take = std::min<qint64>(state->nameLeft, kPieceBytes);
            piece += filler().left(take);
            state->nameLeft -= take;
            if (state->nameLeft == 0) {
                // bytes reports nameBytes, and created_at grows by one per file.
                piece += ".txt\"" + ServiceJson::fileAfterName(nameBytes, 1700000000 + state->file);
                state->file += 1;
                state->nameLeft = -1;
            }
        }
        // A count of 0 ends on the first call, with the start and an end carrying null ids.
        if (state->file >= count) {
            piece += ServiceJson::listEnd(
                count > 0 ? ServiceJson::quoted("file-long-1") : QByteArray("null"),
                count > 0 ? ServiceJson::quoted("file-long-" + QByteArray::number(count)) : QByteArray("null"), false);
            state->ended = true;
        }
        return piece;
    };
}

PieceSource hugeHeaders(qint64 lines)
{
    auto next = std::make_shared<qint64>(-1);
    return [next, lines] {
        QByteArray piece;
        if (*next < 0) {
            // The first piece opens with the status line.
            piece = "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\n";
            *next = 0;
        }
        while (piece.size() < kPieceBytes && *next < lines) {
            const QByteArray name = "X-Padding-" + QByteArray::number(*next).rightJustified(4, '0') + ": ";
            piece += name + QByteArray(kHeaderLineBytes - name.size() - 2, 'x') + "\r\n";
            *next += 1;
        }
        // No blank line ever ends the headers, and once all lines are out each call returns an
        // empty piece.
        return piece;
    };
}

} // namespace StreamedBodies
