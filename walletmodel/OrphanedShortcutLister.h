#pragma once
#include "walletdb/DDCardRecLister.h"

#include <cstdint>
#include <vector>

namespace DBWallet {

// Lists the identifiers of the shortcuts to one card (0: every shortcut of the wallet). Handed to
// the wallet's card listing.
class OrphanedShortcutLister : public DDCardRecLister {
public:
    explicit OrphanedShortcutLister(uint64_t sourceCardId) : m_sourceCardId(sourceCardId) {}

    [[nodiscard]] uint32_t listCard(uint32_t index, DDCardRec& card) override;

    // In listing order.
    const std::vector<uint64_t>& shortcutIds() const { return m_shortcutIds; }
    [[nodiscard]] uint32_t count() const { return uint32_t(m_shortcutIds.size()); }

private:
    uint64_t m_sourceCardId;
    std::vector<uint64_t> m_shortcutIds;
};

} // namespace DBWallet
