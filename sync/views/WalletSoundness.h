#pragma once
#include "sync/contents/SyncTypes.h"

#include <cstdint>
#include <memory>
#include <set>
#include <string>

namespace DBWallet {
class Cryptor;
}

namespace Sync {

class BufferedCard;
class WalletView;

// The rules a wallet's categories and cards must pass before a sync takes anything from it, and
// before it commits what a merge made (DESIGN.md, "Soundness"). Each check answers the first fault
// as a phrase for the messages ("the card "Visa" is in a category that does not exist"), or an
// empty text when there is none.

// Every category has an identifier, a name that is text, and a parent that is the top level or a
// category of the map.
std::wstring categoryFault(const CategoryMap& categories);
// Every card of the index is at the top level or in a category of the map, and every shortcut
// leads to a card of the index that is no shortcut; the cards in `ignored` are not looked at.
std::wstring cardIndexFault(const CardIndex& index, const CategoryMap& categories,
                            const std::set<int64_t>& ignored = {});
// One card as a side holds it, filed under `id`: its fields decode one after the other to the
// record's end, no field twice; it carries that id, a name that is text and a card type. With a
// key, an encrypted protected part is decrypted; a plain one (or the decrypted part) must decode
// the same way, end with its end marker and match its checksum.
std::wstring cardRecordFault(int64_t id, const BufferedCard& card, DBWallet::Cryptor* key);

// The key that decrypts the side's cards, for the checks. The side is unlocked with what it knows,
// else the user is asked; it is left locked or unlocked as it was. Throws when it stays locked.
std::unique_ptr<DBWallet::Cryptor> keyForChecks(WalletView& side, WalletView& other);

// Refuses a side whose categories or card index break the rules (before any card is read), and,
// with `withCards`, whose cards do: Sync::SyncException naming the side's place and the fault.
void refuseDamagedWallet(WalletView& side, bool withCards, DBWallet::Cryptor* key);

// What the user can do about a damaged side, as the end of a sentence.
std::wstring damageAdvice();
// Refuses the side as damaged: Sync::SyncException naming its place, the fault, and what the user
// can do about it.
[[noreturn]] void throwDamagedWallet(WalletView& side, const std::wstring& found);

// What a side looked like before a merge, so that the check after it blames the merge only for
// faults it made.
struct SideBefore {
    CategoryMap categories;
    std::set<int64_t> faultyCards;
};
SideBefore rememberSide(WalletView& side);
// Refuses a merge that would commit a fault into the side: the categories, the card index (but
// the cards that were already at fault) and every card the commit would write.
void refuseDamagingMerge(WalletView& side, WalletView& other, const SideBefore& before, DBWallet::Cryptor* key);

} // namespace Sync
