#include "sync/bases/CopyAsLastLeft.h"

#include "sync/contents/SyncTypes.h"
#include "sync/views/WalletFileCommit.h"
#include "sync/views/WalletView.h"
#include "walletdb/DDCardRec.h"

namespace Sync {

namespace {

bool sameCategories(WalletView& remote, WalletView& base)
{
    CategoryMap held, left;
    remote.getCategories(held);
    base.getCategories(left);
    if (held.size() != left.size())
        return false;
    for (const auto& [id, entry] : held)
        if (const auto other = left.find(id);
            other == left.end() || !WalletFileCommit::categoriesEqual(entry, other->second))
            return false;
    return true;
}

} // namespace

bool copyAsTheLastSyncLeftIt(WalletView& remote, WalletView& base, const StoredDigests& recorded)
{
    if (cardIdsOf(remote.cardIndex()) != cardIdsOf(base.cardIndex()) ||
        remote.getPasswordKeyId() != base.getPasswordKeyId() || !sameCategories(remote, base))
        return false;
    for (const int64_t id : cardIdsOf(remote.cardIndex())) {
        const DBWallet::DDCardRec* held = remote.unchangedStoredRecord(id);
        const DBWallet::DDCardRec* left = base.unchangedStoredRecord(id);
        const StoredDigests::Pair* digests = recorded.find(id);
        if (!held || !left || !digests || StoredDigests::of(*held) != digests->remote ||
            StoredDigests::headerOf(*held) != StoredDigests::headerOf(*left))
            return false;
    }
    return true;
}

} // namespace Sync
