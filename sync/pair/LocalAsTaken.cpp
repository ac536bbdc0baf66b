/*
 * Tells when two writes took in the same state of a local wallet that had changed without a mark,
 * so that a merge can start from what both sides already hold. The wallet's state is reduced to a
 * mark, a commit count and a digest; a write then stores that state under its own mark together
 * with a parent, the copy state it was merged with. Later syncs look for such states among the
 * copy's marks, to find that the copy descends from this wallet or from a twin of one of this
 * link's writes. A mark of 0 means no state throughout.
 */
#include "sync/pair/LocalAsTaken.h"

#include "sync/bases/KeptBases.h"
#include "sync/contents/SyncTypes.h"
#include "sync/descent/CopyMarks.h"
#include "sync/descent/DescentEvidence.h"
#include "sync/descent/LineReads.h"
#include "sync/views/LastSyncView.h"
#include "sync/views/WalletView.h"
#include "walletdb/Category.h"

#include <algorithm>
#include <string>

namespace Sync {

namespace {

void addToDigest(uint64_t& hash, uint64_t value)
{
    // All eight bytes go in, lowest first and taken by shifts, so the digest does not depend on
    // the machine's byte order. The multiplication wraps modulo 2^64 by design.
    for (int b = 0; b < 8; ++b) {
        hash ^= static_cast<uint8_t>(value >> (8 * b));
        hash *= 1099511628211u;
    }
}

void addToDigest(uint64_t& hash, const std::wstring& text)
{
    // The length goes in first to keep neighbouring texts apart: "ab" then "c" would otherwise
    // feed the same characters as "a" then "bc".
    addToDigest(hash, text.size());
    for (const wchar_t c : text)
        addToDigest(hash, static_cast<uint64_t>(c));
}

} // namespace

TakenWalletStates::State localStateAsRead(WalletView& local, const CopyMarks& localMarks)
{
    if (!localMarks.changedSinceNewest())
        return {};
    const std::optional<WriteDigests> cards = LastSyncView::cardsAsRead(local, localMarks.newest());
    const std::optional<LineReads::Read> read = cards ? LineReads::of(localMarks.newest(), *cards) : std::nullopt;
    if (!read)
        return {};
    // FNV-1a over the cards' digest, the password key and each category's place and values: a copy
    // changed since in any of them is another state.
    uint64_t hash = 14695981039346656037u;
    addToDigest(hash, read->cards);
    addToDigest(hash, local.getPasswordKeyId());
    CategoryMap categories;
    local.getCategories(categories);
    addToDigest(hash, categories.size());
    for (const auto& [id, entry] : categories) {
        const DBWallet::Category& category = entry.category;
        addToDigest(hash, static_cast<uint64_t>(id));
        addToDigest(hash, static_cast<uint64_t>(entry.parentId));
        addToDigest(hash, category.getName());
        // Going through 16 bits stops sign extension: -1 enters as 65535.
        addToDigest(hash, static_cast<uint64_t>(static_cast<uint16_t>(category.getIconNumber())));
        addToDigest(hash, category.getDefaultTemplateName());
        addToDigest(hash, static_cast<uint64_t>(static_cast<uint16_t>(category.getDefaultCardType())));
        // A null icon name enters as an empty text, so the two count as the same state.
        const wchar_t* icon = category.getCustomIconName();
        addToDigest(hash, icon ? std::wstring(icon) : std::wstring());
    }
    // The digest is never 0 in a state that exists. The write and parent are filled in by
    // takenStateOfWrite.
    return {localMarks.newest(), local.getCommitCount(), hash == 0 ? 1 : hash};
}

bool localTakenByCopysLine(const TakenWalletStates::State& local, const CopyMarks& copy)
{
    return local.mark != 0 && copy.takenStates().holds(local);
}

uint64_t parentOfTakenState(const Descent& descent, bool baseInForce, const CopyMarks& copy, bool copyChanged,
                            uint64_t write)
{
    const uint64_t newest = copy.newest();
    // Falling back to the write's own mark makes parent equal write, which twinOfOwnWrite skips on
    // both sides, so such a state never matches another.
    if (!baseInForce || copyChanged || newest == 0 || descent.changedWrite || descent.baseReadChanged ||
        descent.staleBase)
        return write;
    // The base must be the copy's newest write itself: with newest 5, a last base known by mark 5
    // gives parent 5, while one known by mark 4 gives the write's own mark.
    const bool ofCopysNewest =
        descent.ancestry == Ancestry::CopyIsBase ||
        ((descent.ancestry == Ancestry::LastBase || descent.ancestry == Ancestry::EarlierBase) &&
         descent.knownMark == newest) ||
        (descent.ancestry == Ancestry::RebuiltBase && descent.rebuilt && descent.rebuilt->mark() == newest);
    return ofCopysNewest ? newest : write;
}

TakenWalletStates::State takenStateOfWrite(const TakenWalletStates::State& asRead, const CopyMarks& local,
                                           uint64_t write, uint64_t parent)
{
    TakenWalletStates::State taken = asRead;
    // If the newest write took a state with parent 3, a rerun with parent 3 passes that state on;
    // with parent 4 it yields none.
    if (taken.mark == 0 && local.unchangedSinceNewest()) {
        taken = local.takenStates().takenBy(local.newest());
        if (taken.parent == taken.write || taken.parent != parent)
            return {};
    }
    if (taken.mark == 0)
        return {};
    taken.write = write;
    taken.parent = parent;
    return taken;
}

namespace {

// The newest write of this link's whose taken state another write of the copy's line took from the
// same copy, where the copy holds neither that write nor any later one of this link's; 0 where none.
uint64_t twinOfOwnWrite(const CopyMarks& local, const CopyMarks& copy, uint64_t lastWrite)
{
    if (copy.contains(lastWrite))
        return 0;
    const std::vector<TakenWalletStates::State>& theirs = copy.takenStates().states();
    for (const TakenWalletStates::State& own : local.takenStates().states()) {
        if (own.parent == own.write || copy.contains(own.write) || !copy.contains(own.parent))
            continue;
        // Say this link's write 7 and another write 9 took the same state with parent 3. A copy
        // holding 3 and 9 but not 7 gives 7.
        if (std::any_of(theirs.begin(), theirs.end(), [&](const TakenWalletStates::State& other) {
                return other.sameState(own) && other.write != own.write && other.parent == own.parent &&
                       other.parent != other.write && copy.contains(other.write);
            }))
            return own.write;
    }
    return 0;
}

} // namespace

std::optional<Descent> againstTwinOfOwnWrite(LastSyncView& lastSync, const CopyMarks& local, const CopyMarks& copy,
                                             const DescentEvidence& last)
{
    const uint64_t write = twinOfOwnWrite(local, copy, last.copyMark);
    if (write == 0)
        return std::nullopt;
    Descent descent;
    // The last-sync copy is tried before the earlier bases, as it needs no other file read.
    if (last.copyMark == write) {
        descent.ancestry = Ancestry::LastBase;
        descent.known = last.copyCounts;
        descent.knownMark = last.copyMark;
        return descent;
    }
    for (int n = 1; n <= LastSyncView::kEarlierBases; ++n) {
        const std::wstring path = lastSync.earlierBasePath(n);
        const std::optional<DescentEvidence> earlier = LastSyncView::evidenceIn(path, lastSync.keepsFileSections());
        if (earlier && earlier->copyMark == write) {
            descent.ancestry = Ancestry::EarlierBase;
            descent.known = earlier->copyCounts;
            descent.knownMark = earlier->copyMark;
            descent.earlierPath = path;
            return descent;
        }
    }
    return std::nullopt;
}

} // namespace Sync
