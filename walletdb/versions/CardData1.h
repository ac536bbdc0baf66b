#pragma once
#include "walletdb/versions/CardData3.h"

namespace DBWallet {

// The card table of format versions 1 and 2: that of versions 3 to 6, whose first card section
// may be stored encrypted as a whole with the wallet's cryptor.
class CardData1 : public CardData3 {
public:
    using CardData3::CardData3;

    [[nodiscard]] uint32_t attach(const SettingsRecord& settings) override;
    // Whether the first card section has any block.
    bool hasCards() override;
};

} // namespace DBWallet
