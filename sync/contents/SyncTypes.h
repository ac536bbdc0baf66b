#pragma once
#include "base/SecureWipe.h"
#include "sync/contents/BufferedCard.h"
#include "walletdb/Category.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

namespace Sync {

// A wallet's settings record as the sync reads and writes it.
constexpr size_t kSettingsRecordSize = 172;
using SettingsRecord = std::array<uint8_t, kSettingsRecordSize>;

// The wallet's key information block.
constexpr size_t kKeyInfoSize = 40;
using KeyInfo = std::array<uint8_t, kKeyInfoSize>;

// A wallet's key ring: the words of its key records.
using KeyRing = std::vector<uint16_t>;

// Key types (getKeyType): the password protects the cards itself, or a key ring does (a data key
// with an id, wrapped by a password key with an id of its own).
constexpr uint32_t kKeyTypePassword = 1;
constexpr uint32_t kKeyTypeKeyRing = 2;

// The key that encrypts a wallet's cards, and its id; wiped when freed.
struct CardKey {
    uint8_t key[32] = {};
    uint64_t id = 0;
    uint32_t encryptionType = 0;

    CardKey() = default;
    CardKey(const CardKey&) = default;
    CardKey& operator=(const CardKey&) = default;
    ~CardKey() { cpplib::secureWipe(key, sizeof key); }
};

// Card id -> place of the card in the wallet.
using CardIndex = std::map<int64_t, CardInfo>;

// The ids of an index in order: what a loop that adds or removes cards in the view it walks holds
// instead of a copy of the whole index.
using CardIds = std::vector<int64_t>;

inline CardIds cardIdsOf(const CardIndex& index)
{
    CardIds ids;
    ids.reserve(index.size());
    for (const auto& entry : index)
        ids.push_back(entry.first);
    return ids;
}

inline bool holdsCard(const CardIds& ids, int64_t id) { return std::binary_search(ids.begin(), ids.end(), id); }

// One category of a category map: its values (no children) and its parent's id (0 = top level).
struct CategoryEntry {
    DBWallet::Category category;
    int64_t parentId = 0;
};
using CategoryMap = std::map<int64_t, CategoryEntry>;

// Card id -> buffered card.
using CardBuffer = std::map<int64_t, std::unique_ptr<BufferedCard>>;

// The candidate passwords a pair of wallets is unlocked with.
class PasswordList;

} // namespace Sync
