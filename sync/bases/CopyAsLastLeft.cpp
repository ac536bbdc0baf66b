/*
 * Tells whether the remote wallet still matches the base and the digests recorded with it. It
 * first compares card ids, password key id and categories for the whole wallet, then goes through
 * the cards one at a time. The first difference, or a card whose record or digests are not
 * available, answers false, so true means every card was compared.
 */
#include "sync/bases/CopyAsLastLeft.h"

#include "sync/contents/BufferedCard.h"
#include "sync/contents/SyncTypes.h"
#include "sync/merge/CardMerge.h"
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
    // With equal sizes, finding each remote category in the base is enough; without this test a
    // category only the base has would go unnoticed.
    if (held.size() != left.size())
        return false;
    for (const auto& [id, entry] : held)
        if (const auto other = left.find(id);
            other == left.end() || !WalletFileCommit::categoriesEqual(entry, other->second))
            return false;
    return true;
}

bool holdsFiles(const DBWallet::DDCardRec& record)
{
    return record.GetFieldPtr(DBWallet::DDCardRec::PICTURE_SECTION) ||
           record.GetFieldPtr(DBWallet::DDCardRec::ATTACHMENT_SECTION);
}

// Neither digest covers a card's picture and attachment, which a user may change alone: their files.
bool sameFiles(WalletView& remote, WalletView& base, int64_t id)
{
    BufferedCard held, left;
    remote.getCard(id, held);
    loadBaseCard(base, id, left);
    return BufferedCard::filesEqual(held, left);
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
        // The remote record is checked against its recorded digest, while the header digest is
        // compared between both records. Files are loaded when either record has a picture or
        // attachment section, so that one added or removed on one side is compared too.
        if (!held || !left || !digests || StoredDigests::of(*held) != digests->remote ||
            StoredDigests::headerOf(*held) != StoredDigests::headerOf(*left) ||
            ((holdsFiles(*held) || holdsFiles(*left)) && !sameFiles(remote, base, id)))
            return false;
    }
    return true;
}

} // namespace Sync
