/*
 * Answers reads from two card sections as if they were one table: the inherited CardData7 part
 * holds the first section, m_second the other. Lookups by id try the first and then the second,
 * listings and counts run through both in that order, and lookups by name ask isFirstSectionOf()
 * which one of them to search. attach() has to run before these, since it sets m_hasSecond, which
 * decides whether the id lookups and listings go on to m_second. The changing methods overridden
 * here return DBA_ERR_NOT_WRITE_ENABLED without looking at their arguments.
 */
#include "walletdb/versions/CardData3.h"

#include "walletdb/Category.h"
#include "walletdb/DDCardRecLister.h"
#include "walletdb/SettingsRecord.h"
#include "walletdb/blockfile/ResultCodes.h"

namespace DBWallet {

namespace {

// Hands the second section's cards on with indexes that go on after the first section's.
class ContinuedLister : public DDCardRecLister {
public:
    ContinuedLister(DDCardRecLister& lister, uint32_t offset) : m_lister(lister), m_offset(offset) {}
    // With an offset of 5, card 0 of the second section reaches the caller's lister as card 5.
    uint32_t listCard(uint32_t index, DDCardRec& card) override { return m_lister.listCard(m_offset + index, card); }
    // The second table asks this wrapper, not the caller's lister, so the wish for decrypted cards
    // has to be passed on.
    bool wantsDecryptedCards() const override { return m_lister.wantsDecryptedCards(); }

private:
    DDCardRecLister& m_lister;
    uint32_t m_offset;
};

} // namespace

CardData3::CardData3(WalletDatabase& database, DBAccess& file)
    : CardData7(database, file), m_database(database), m_file(file), m_second(database, file)
{
    table().setReadOnly(true);
    m_second.table().setReadOnly(true);
}

uint32_t CardData3::create(SettingsRecord&) { return DBW_FUNCTION_NOT_SUPPORTED; }

uint32_t CardData3::attach(const SettingsRecord& settings)
{
    if (uint32_t code = CardData7::attach(settings))
        return code;
    // The second table reads its section as a card table reads the card section.
    SettingsRecord second = settings;
    // Only the copy is changed; the caller's settings keep the number of the first section.
    second.set16(SettingsRecord::CARD_SECTION, settings.get16(SettingsRecord::SECOND_CARD_SECTION));
    m_hasSecond = second.get16(SettingsRecord::CARD_SECTION) != 0;
    return m_second.attach(second);
}

uint32_t CardData3::isFirstSectionOf(uint64_t categoryId, bool& first)
{
    first = false;
    Category* category = nullptr;
    if (uint32_t code = m_database.getCategory(categoryId, category))
        return code;
    // Climbs from the category to its topmost parent and stops at the first flag found: a flag on
    // a grandparent is enough to place the category's cards in the first section.
    for (const Category* c = category; c && !first; c = c->getParent())
        first = c->getFlag();
    return RESULT_OK;
}

bool CardData3::hasCards() { return CardData7::hasCards() || (m_hasSecond && m_second.hasCards()); }

uint32_t CardData3::forEachCard(DDCardRecLister& lister, bool decrypt)
{
    // A lister that stops during the first section returns its code here, so the second section is
    // not started.
    if (uint32_t code = CardData7::forEachCard(lister, decrypt))
        return code;
    if (!m_hasSecond)
        return RESULT_OK;
    uint64_t firstCount = 0;
    // The qualified call counts the first section alone. The virtual countCards() would add the
    // second section too, and the continued indexes would leave a gap.
    if (uint32_t code = CardData7::countCards(firstCount))
        return code;
    ContinuedLister continued(lister, uint32_t(firstCount));
    return m_second.forEachCard(continued, decrypt);
}

uint32_t CardData3::countCards(uint64_t& count)
{
    count = 0;
    if (uint32_t code = CardData7::countCards(count))
        return code;
    uint64_t second = 0;
    if (m_hasSecond)
        if (uint32_t code = m_second.countCards(second))
            return code;
    count += second;
    return RESULT_OK;
}

void CardData3::unload()
{
    CardData7::unload();
    m_second.unload();
}

uint32_t CardData3::cardExists(uint64_t id, bool& exists)
{
    if (uint32_t code = CardData7::cardExists(id, exists))
        return code;
    if (exists || !m_hasSecond)
        return RESULT_OK;
    return m_second.cardExists(id, exists);
}

uint32_t CardData3::getCard(uint64_t id, DDCardRec& card)
{
    const uint32_t code = CardData7::getCard(id, card);
    // Only a card missing from the first section sends the search on; a read error is returned as
    // it is, not hidden by a result from the second.
    if (code != DBW_RECORD_NOT_FOUND || !m_hasSecond)
        return code;
    return m_second.getCard(id, card);
}

uint32_t CardData3::getCardByName(uint64_t categoryId, const wchar_t* name, DDCardRec& card, bool decrypt)
{
    bool first = false;
    if (uint32_t code = isFirstSectionOf(categoryId, first))
        return code;
    // Just one section is searched: a name missing there is reported as not found even if the
    // other section holds it.
    return first ? CardData7::getCardByName(categoryId, name, card, decrypt)
                 : m_second.getCardByName(categoryId, name, card, decrypt);
}

uint32_t CardData3::findCardByName(const wchar_t* name, uint64_t categoryId, uint32_t& position)
{
    position = 0;
    bool first = false;
    if (uint32_t code = isFirstSectionOf(categoryId, first))
        return code;
    return first ? CardData7::findCardByName(name, categoryId, position)
                 : m_second.findCardByName(name, categoryId, position);
}

uint32_t CardData3::getCardViewByName(const wchar_t* name, uint64_t categoryId, DDCardRec& card)
{
    bool first = false;
    if (uint32_t code = isFirstSectionOf(categoryId, first))
        return code;
    return first ? CardData7::getCardViewByName(name, categoryId, card)
                 : m_second.getCardViewByName(name, categoryId, card);
}

uint32_t CardData3::nextCardByName(uint64_t categoryId, const wchar_t* referenceName, DDCardRec& card, int direction)
{
    bool first = false;
    if (uint32_t code = isFirstSectionOf(categoryId, first))
        return code;
    return first ? CardData7::nextCardByName(categoryId, referenceName, card, direction)
                 : m_second.nextCardByName(categoryId, referenceName, card, direction);
}

uint32_t CardData3::nextCardByName16(uint64_t categoryId, const char16_t* referenceName, DDCardRec& card, int direction)
{
    bool first = false;
    if (uint32_t code = isFirstSectionOf(categoryId, first))
        return code;
    return first ? CardData7::nextCardByName16(categoryId, referenceName, card, direction)
                 : m_second.nextCardByName16(categoryId, referenceName, card, direction);
}

uint32_t CardData3::getCardIndex(const uint16_t* record)
{
    // The index counts from the start of whichever table holds the pointer, so it does not tell
    // the section. Word 0 of the first table also falls through, and ends as 0 because the pointer
    // lies outside the second.
    if (uint32_t index = CardData7::getCardIndex(record))
        return index;
    return m_second.getCardIndex(record);
}

bool CardData3::isEmbeddedFileShared(uint32_t section, uint64_t ownCardId)
{
    // Both sections may refer to the same embedded file, so a file unused in the first must still
    // be looked for in the second.
    return CardData7::isEmbeddedFileShared(section, ownCardId) ||
           (m_hasSecond && m_second.isEmbeddedFileShared(section, ownCardId));
}

uint32_t CardData3::forEachLoadedCard(DataRecordLister& lister)
{
    if (uint32_t code = CardData7::forEachLoadedCard(lister))
        return code;
    return m_hasSecond ? m_second.forEachLoadedCard(lister) : RESULT_OK;
}

uint32_t CardData3::renameCard(uint64_t, const wchar_t*, const wchar_t*) { return DBA_ERR_NOT_WRITE_ENABLED; }

uint32_t CardData3::moveCard(uint64_t, const wchar_t*, uint64_t) { return DBA_ERR_NOT_WRITE_ENABLED; }

uint32_t CardData3::addCard(DDCardRec&, bool) { return DBA_ERR_NOT_WRITE_ENABLED; }

uint32_t CardData3::reencryptAll(const Cryptor&, const Cryptor&, ProgressReporter*, bool, bool)
{
    return DBA_ERR_NOT_WRITE_ENABLED;
}

uint32_t CardData3::replaceCardByName(uint64_t, const wchar_t*, DDCardRec&, bool) { return DBA_ERR_NOT_WRITE_ENABLED; }

uint32_t CardData3::updateCard(uint64_t, DDCardRec&, bool) { return DBA_ERR_NOT_WRITE_ENABLED; }

uint32_t CardData3::clearCategory(uint64_t, RemovedShortcutList*) { return DBA_ERR_NOT_WRITE_ENABLED; }

uint32_t CardData3::deleteCard(uint64_t, bool, RemovedShortcutList*) { return DBA_ERR_NOT_WRITE_ENABLED; }

uint32_t CardData3::deleteOrphanedShortcuts() { return DBA_ERR_NOT_WRITE_ENABLED; }

} // namespace DBWallet
