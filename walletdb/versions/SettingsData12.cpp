/*
 * Stores the card display options in the settings record, sharing one 16-bit field with bits that
 * do not belong to them. Both directions merge under the same mask.
 */
#include "walletdb/versions/SettingsData12.h"

#include "walletdb/SettingsRecord.h"
#include "walletdb/blockfile/ResultCodes.h"

namespace DBWallet {

namespace {
constexpr uint16_t kStoredBits = SettingsRecord::CARD_DISPLAY_STORED_BITS;
} // namespace

void SettingsData12::getCardDisplayOptions(uint16_t* options)
{
    if (!options)
        return;
    // With 0xC000 from the caller and 0x8005 stored, the result is 0xC005.
    const uint16_t stored = readRecord().get16(SettingsRecord::CARD_DISPLAY_OPTIONS);
    *options = uint16_t((*options & ~kStoredBits) | (stored & kStoredBits));
}

uint32_t SettingsData12::setCardDisplayOptions(const uint16_t* options)
{
    if (!options)
        return DBA_INVALID_BUFFER;
    return changeRecord([&](SettingsRecord& r) {
        // The record's own top bits survive: stored 0x8001 and options 0x4002 give 0x8002.
        const uint16_t stored = r.get16(SettingsRecord::CARD_DISPLAY_OPTIONS);
        r.set16(SettingsRecord::CARD_DISPLAY_OPTIONS, uint16_t((stored & ~kStoredBits) | (*options & kStoredBits)));
    });
}

} // namespace DBWallet
