/*
 * Lets the first card section be stored encrypted as a whole: attach() gives its table the
 * wallet's cryptor before any load, and hasCards() reads the stored block count instead of loading
 * records.
 */
#include "walletdb/versions/CardData1.h"

#include "walletdb/WalletDatabase.h"
#include "walletdb/blockfile/BlockFileLayout.h"
#include "walletdb/blockfile/DBAccess.h"
#include "walletdb/blockfile/LittleEndian.h"
#include "walletdb/blockfile/ResultCodes.h"

namespace DBWallet {

uint32_t CardData1::attach(const SettingsRecord& settings)
{
    if (uint32_t code = CardData3::attach(settings))
        return code;
    recordTable(true).setCryptor(database().getCryptor());
    return RESULT_OK;
}

bool CardData1::hasCards()
{
    uint8_t entry[BlockFileLayout::ENTRY_SIZE];
    // An entry that cannot be read counts as no cards.
    if (blockFile().getSectionEntry(recordTable(true).section(), entry))
        return false;
    return getLE16(entry + BlockFileLayout::ENTRY_BLOCK_COUNT) != 0;
}

} // namespace DBWallet
