/*
 * Collects shortcut identifiers as the wallet listing passes each card in.
 */
#include "walletmodel/OrphanedShortcutLister.h"

#include "walletdb/DDCardRec.h"
#include "walletdb/blockfile/ResultCodes.h"

namespace DBWallet {

uint32_t OrphanedShortcutLister::listCard(uint32_t, DDCardRec& card)
{
    const uint64_t source = card.LongLongFieldValue(DDCardRec::SHORTCUT_SOURCE_ID);
    // A source of 0 marks a card that is no shortcut, so it is skipped even when every shortcut is
    // wanted.
    if (source != 0 && (m_sourceCardId == 0 || source == m_sourceCardId))
        m_shortcutIds.push_back(card.LongLongFieldValue(DDCardRec::CARD_ID));
    return RESULT_OK;
}

} // namespace DBWallet
