#pragma once
#include "sync/contents/SyncTypes.h"
#include "sync/descent/CopyOrigins.h"

#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace Sync {

class BufferedCard;
class WalletView;

// Whether the name is the kept one as the same-name pass numbers it ("Visa" as "Visa 2"): no edit.
bool numberedName(const std::wstring& name, const std::wstring& kept);

// What the check before a merge did with one listed copy: removed it (a value its side of origin
// superseded, or the twin of another copy of the same version), or let it stay a card of its own
// although that side changed its source since (it holds a value no other card has).
struct CopyVerdict {
    enum Kind { Superseded, Twin, KeptAsCard };
    Kind kind;
    int64_t copyId = 0;
    // The side that holds the copy.
    bool inLocal = false;
    // The copy as the log names it, and for a twin the copy that stays.
    std::wstring copy, twin;
};

// A card changed differently on both sides is kept in both versions, the remote's as a new card;
// should the side that version came from edit or delete its card before it takes that merge, the
// copy still holds what it edited away or deleted. So a copy records its source card and the
// version it keeps (CopyOrigins), and a later merge takes a copy that one side holds and the base
// lacks, of a source the base holds in that very version, as superseded when the other side (the
// side of origin) deleted that source since, or changed it so that everything the copy holds is
// either changed there or still held by the source as the merge leaves it. A copy that holds a value
// of its own stays a card, that side's version, and takes the changes made there since (the source
// there merges as it was); so does a copy a user changed, and a card no list names (a user's card
// never is one).
class ConflictCopies {
public:
    // The copies both sides' files name.
    explicit ConflictCopies(CopyOrigins known) : m_origins(std::move(known)) {}

    // Before the merge changes anything: the superseded copies and twins, each removed from the side
    // that holds it (the base lacks them), so that the merge passes them over; and the copies that
    // stay although their source changed on its side of origin, which take that change.
    // `sharedWriter`: the copy was written under this computer's writer id by another computer (a
    // copied home), which shares this one's base; a copy holding a value of that base's that this
    // side no longer has may hold that computer's set-back, no version this side left, and is
    // superseded by nothing here.
    std::vector<CopyVerdict> dropSuperseded(WalletView& local, WalletView& remote, WalletView& lastSync,
                                            const CardIds& localIds, const CardIds& remoteIds, const CardIds& baseIds,
                                            bool sharedWriter = false);
    // A copy the merge made of the source's version `kept`; `againstBase`: the base held the source,
    // so that both sides changed it since (else nothing tells which side did).
    void madeCopy(int64_t copyId, int64_t sourceId, const BufferedCard& kept, bool againstBase);
    // Cards whose base is a write read changed without a mark, that change touching them, while the
    // copy no longer holds them as read: its line may have held that change before changing them again,
    // so a card kept in both versions is not told as changed on both sides.
    void noteBaseUnproven(CardIds ids) { m_baseUnproven = std::move(ids); }
    // The listed copies of this version (`kept`) of the card `sourceId`, the newest first.
    std::vector<int64_t> copiesOfVersion(int64_t sourceId, const CardDigest& kept) const;
    // A copy this merge made; `told`: the log named it.
    struct MadeCopy {
        int64_t copyId = 0, sourceId = 0;
        bool againstBase = false;
        // The base is a write changed without a mark, that change touching the card (noteBaseUnproven).
        bool baseUnproven = false;
        bool told = false;
    };
    // The copy this merge made of one of the two cards that is the other; null when neither is.
    MadeCopy* madeOfPair(int64_t x, int64_t y);
    // Whether one of the two cards is a listed copy of the other.
    bool copyAndSource(int64_t x, int64_t y) const;
    // Whether the card is a listed copy or the source of one: a card a merge kept in both versions,
    // which the same-name pass may have numbered. A card a user named so is neither.
    bool listed(int64_t id) const;
    std::map<int64_t, MadeCopy>& made() { return m_made; }
    // Whether the check before the merge set the source back on its side of origin, its changes
    // gone to a copy that stays: what the merge then replaces there is in that copy.
    bool setBack(int64_t sourceId) const { return m_setBack.count(sourceId) != 0; }
    // Whether the card's name is `kept` (its base name, or the other side's) as the same-name pass
    // numbers it ("Visa 2" for "Visa") while a listed copy of the card held `kept` on either side
    // before the merge (the pass numbers the source where it meets its copy under one name): the
    // number is the sync's, no user's. A name a user gave that ends in a number ("Visa 2025") is none.
    bool numberedBySync(int64_t sourceId, const std::wstring& name, const std::wstring& kept) const;
    // The local side held the card under the number the same-name pass gave it (`name`), which the
    // merge set aside for the name the other side left as the base has it. Should the pass number the
    // card again so, the local wallet holds it as before and the other takes this side's name: no rename.
    void noteHeldNumbered(int64_t id, std::wstring name) { m_heldNumbered[id] = std::move(name); }
    bool heldNumbered(int64_t id, const std::wstring& name) const
    {
        const auto held = m_heldNumbered.find(id);
        return held != m_heldNumbered.end() && held->second == name;
    }
    // After the merge (names settled): the copies of the merged card set as the merge left them, for
    // both sides to keep. A copy a user changed drops out for good.
    CopyOrigins settled(WalletView& local);

private:
    // Whether every side that holds the copy holds it as recorded.
    bool asRecorded(const CopyOrigin& origin, WalletView& local, WalletView& remote, const CardIds& localIds,
                    const CardIds& remoteIds) const;

    CopyOrigins m_origins;
    // Copies made by this merge or still as their merge left them: their entries go on, the copy's
    // digest taken anew (the name pass may have renamed it).
    std::set<int64_t> m_goOn;
    std::map<int64_t, MadeCopy> m_made;
    std::set<int64_t> m_setBack;
    CardIds m_baseUnproven;
    // The listed copies' names on either side before the merge changed them.
    std::multimap<int64_t, std::wstring> m_copyNames;
    std::map<int64_t, std::wstring> m_heldNumbered;
};

} // namespace Sync
