/*
 * Changes one card's stored id directly in the card table, within a single write transaction. The
 * settings record names the card section; the card is found there, copied, given the other id and
 * put back at the same index. The first failing step skips the later ones, and its code ends the
 * transaction.
 */
#include "walletdb/testing/StoredCardIds.h"

#include "walletdb/CardDataTable.h"
#include "walletdb/DDCardRec.h"
#include "walletdb/SettingsRecord.h"
#include "walletdb/blockfile/DBAccess.h"
#include "walletdb/blockfile/ResultCodes.h"

namespace walletdbtesting {

using namespace DBWallet;

uint32_t storeUnderIdOf(const std::wstring& path, uint64_t cardId, uint64_t otherCardId)
{
    DBAccess file;
    bool created = false;
    if (uint32_t code = file.open(path.c_str(), created, 0, 0))
        return code;
    SettingsRecord settings;
    if (uint32_t code = settings.read(file))
        return code;
    CardDataTable table(file, settings.get16(SettingsRecord::CARD_SECTION));
    if (uint32_t code = file.beginTransaction(true))
        return code;
    int32_t index = -1;
    DDCardRec card;
    uint32_t code = table.load();
    if (!code)
        code = table.findCard(cardId, index);
    // index counts 16-bit words from the start of the table, not cards.
    if (!code)
        code = card.DupRecord(table.words() + index);
    if (!code)
        code = card.SetLongLongField(DDCardRec::CARD_ID, otherCardId);
    if (!code)
        code = table.replaceAtIndex(index, card.GetRecord());
    if (!code)
        code = table.save();
    // 0 commits, any other code rolls back and is returned.
    return file.endTransaction(code);
}

} // namespace walletdbtesting
