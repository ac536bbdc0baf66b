#pragma once
#include "sync/log/HeldLogLines.h"
#include "sync/merge/CardMerge.h"
#include "sync/merge/CategoryMerge.h"
#include "sync/testing/MemoryWalletView.h"
#include "sync/testing/RecordingLog.h"

#include <map>
#include <string>
#include <utility>
#include <vector>

namespace mergetest {

// A wallet state in one table row: categories with parents, cards with a few text fields.
struct CategorySpec {
    int64_t id;
    std::wstring name;
    int64_t parent = 0;
    int16_t icon = 1;
};

struct CardSpec {
    int64_t id;
    int64_t category;
    std::wstring name;
    std::vector<std::pair<uint16_t, std::wstring>> fields = {};
    int64_t shortcutTo = 0;
    // Short fields (file ids, display flags).
    std::vector<std::pair<uint16_t, uint16_t>> shorts = {};
};

struct WalletSpec {
    std::vector<CategorySpec> categories;
    std::vector<CardSpec> cards;
};

// What a side holds of a card, by value.
struct CardView {
    int64_t category = 0;
    std::wstring name;
    std::map<uint16_t, std::wstring> fields;
    int64_t shortcutTo = 0;
    std::map<uint16_t, uint16_t> shorts;

    bool operator==(const CardView&) const = default;
};

std::unique_ptr<Sync::BufferedCard> makeCard(const CardSpec& spec);
void load(synctesting::MemoryWalletView& side, const WalletSpec& spec);
// Card id -> what the side holds now (through its buffer).
std::map<int64_t, CardView> cardsOf(synctesting::MemoryWalletView& side);
// Category id -> (name, parent).
std::map<int64_t, std::pair<std::wstring, int64_t>> categoriesOf(synctesting::MemoryWalletView& side);

// A local side, a remote side and a base, loaded and opened for a merge.
struct Trio {
    Trio(const WalletSpec& local, const WalletSpec& remote, const WalletSpec& base);

    // Both merges, as the two-way sync runs them; whether a card was kept in two versions.
    bool merge();

    synctesting::MemoryWalletView local{L"/local/W.wlt"};
    synctesting::MemoryWalletView remote{L"/remote/W.wlt"};
    synctesting::MemoryWalletView base{L"/base/W.wlt.lastsync"};
    synctesting::RecordingLog log;
    // Lines of what the merge removed, written as the sides' commits would let them.
    Sync::HeldLogLines afterCommit{log};
    Sync::CategoryIdMap categoryIdMap;
    Sync::CategoryMap localBefore, remoteBefore;
    // The conflict copies both sides' files name; after the merge, those both keep.
    Sync::CopyOrigins copies;
};

} // namespace mergetest
