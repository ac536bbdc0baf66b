/*
 * Recognises a copy whose newest mark names a write but whose cards are those a merge in the local
 * line read changed, by digesting the cards and looking that read up.
 */
#include "sync/bases/CopyReadInLine.h"

#include "sync/descent/CopyMarks.h"
#include "sync/descent/LineReads.h"
#include "sync/views/LastSyncView.h"

#include <algorithm>

namespace Sync {

bool localsLineReadChanged(const CopyMarks& local, uint64_t write)
{
    return write != 0 &&
           std::ranges::any_of(local.lineReads().reads(), [write](const LineReads::Read& read) { return read.write == write; });
}

std::optional<WriteDigests> copyAsLocalsLineRead(WalletView& remote, const CopyMarks& local, uint64_t write)
{
    // Only the write's own file: a later write over it holds more than that read.
    if (!localsLineReadChanged(local, write) || remote.copyMarks().newest() != write)
        return std::nullopt;
    std::optional<WriteDigests> cards = LastSyncView::cardsAsRead(remote, write);
    if (!cards)
        return std::nullopt;
    // The write's mark alone proves too little: cards changed again since that read give another
    // digest, which the local line does not list.
    const std::optional<LineReads::Read> read = LineReads::of(write, *cards);
    if (!read || !local.lineReads().holds(*read))
        return std::nullopt;
    return cards;
}

} // namespace Sync
