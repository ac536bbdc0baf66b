#pragma once
#include <cstdint>

namespace DBWallet {

class DDCardRec;

// A visitor of the cards of a wallet. It answers 0 to go on; any other code stops the listing
// and becomes its result (1004 by convention for "found").
class DDCardRecLister {
public:
    virtual ~DDCardRecLister() = default;
    // The card and its running index in the listing. The card is valid for the call only.
    [[nodiscard]] virtual uint32_t listCard(uint32_t index, DDCardRec& card) = 0;
    // Whether the listing should hand over cards with their protected part decrypted.
    virtual bool wantsDecryptedCards() const { return false; }
};

} // namespace DBWallet
