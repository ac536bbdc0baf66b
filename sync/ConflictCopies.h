#pragma once
#include "sync/CopyOrigins.h"
#include "sync/SyncTypes.h"

#include <set>
#include <utility>

namespace Sync {

class BufferedCard;
class WalletView;

// The conflict copies of one card merge. A card changed differently on both sides is kept in both
// versions, the remote's as a new card; should the side that version came from edit or delete its
// card before it takes that merge, the copy still holds the value it edited away or deleted. So a
// copy records its source card and the version it keeps (CopyOrigins), and a later merge takes a
// copy that one side holds and the base lacks, of a source the base holds in that very version and
// the other side deleted since, or changed in every value in which this side's card differs from
// that version, for a value that side superseded. A copy a user changed is the user's card, and so
// is a card no list names (a user's card never is one).
class ConflictCopies {
public:
    // The copies both sides' files name.
    explicit ConflictCopies(CopyOrigins known) : m_origins(std::move(known)) {}

    // Before the merge changes anything: the superseded copies, each removed from the side that holds
    // it (the base lacks them), so that the merge passes them over.
    CardIds dropSuperseded(WalletView& local, WalletView& remote, WalletView& lastSync, const CardIds& localIds,
                           const CardIds& remoteIds, const CardIds& baseIds);
    // A copy the merge made of the source's version `kept`.
    void madeCopy(int64_t copyId, int64_t sourceId, const BufferedCard& kept);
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
};

} // namespace Sync
