/*
 * Maps each card id to the word index of its record and keeps that map right while records are
 * added, erased or replaced. A lookup builds it when needed; each change calls the base table
 * first and adjusts the index only after success. Whenever an adjustment would be uncertain, the
 * index is dropped and the next lookup walks the table again.
 */
#include "walletdb/CardDataTable.h"

#include "walletdb/DDCardRec.h"
#include "walletdb/blockfile/ResultCodes.h"

namespace DBWallet {

namespace {
uint64_t cardIdOf(const uint16_t* record)
{
    DDCardRec view;
    view.AttachRecord(record);
    return view.LongLongFieldValue(DDCardRec::CARD_ID);
}

int isShortcut(const uint16_t* record)
{
    DDCardRec view;
    view.AttachRecord(record);
    return view.IsShortcut() ? 1 : 0;
}
} // namespace

void CardDataTable::buildIndex()
{
    m_index.clear();
    m_positions.clear();
    m_irregular = false;
    m_shortcuts = 0;
    Iterator it = Iterator::begin(*this);
    // The walk ends at the first broken length word, and the records before it stay findable.
    for (; it.differs(Iterator::end(*this)) && !it.error(); it.next()) {
        m_shortcuts += isShortcut(it.record());
        // The first record of an id wins; a repeat gets no slot, so slot numbers and positions
        // stay in step.
        if (m_index.emplace(cardIdOf(it.record()), uint32_t(m_positions.size())).second)
            m_positions.push_back(it.position());
        else
            m_irregular = true;
    }
    m_indexError = it.error();
    m_irregular |= m_indexError != 0;
    m_indexed = true;
}

void CardDataTable::shiftIndex(int32_t index, int32_t delta)
{
    if (delta == 0)
        return;
    for (int32_t& position : m_positions)
        if (position > index)
            position += delta;
}

uint32_t CardDataTable::findCard(uint64_t id, int32_t& index)
{
    index = -1;
    if (!m_indexed)
        buildIndex();
    const auto found = m_index.find(id);
    // With a broken table the id may lie beyond the break, so the table's error is returned in
    // place of a plain miss.
    if (found == m_index.end())
        return m_indexError ? m_indexError : DBW_RECORD_NOT_FOUND;
    index = m_positions[found->second];
    return RESULT_OK;
}

uint32_t CardDataTable::append(const uint16_t* record)
{
    // The record may lie in this very array, which the append may move.
    const uint64_t id = record && record[0] ? cardIdOf(record) : 0;
    const int shortcut = record && record[0] ? isShortcut(record) : 0;
    // The end of the table before the append is where the new record will start.
    const int32_t position = used();
    if (uint32_t result = RecordSetTable::append(record))
        return result;
    // An irregular index would not learn of the new card: the next look-up builds it afresh.
    if (m_indexed && !m_irregular && m_index.emplace(id, uint32_t(m_positions.size())).second) {
        m_positions.push_back(position);
        m_shortcuts += shortcut;
    } else {
        dropIndex();
    }
    return RESULT_OK;
}

uint32_t CardDataTable::eraseAt(const uint16_t* record)
{
    // The record must start inside the used words and end there too; a length of 0 or one running
    // past the end is left to the base method to judge.
    const bool inTable = record && words() && record >= words() && record < words() + used() && record[0] != 0 &&
                         record[0] <= words() + used() - record;
    if (!inTable || !m_indexed || m_irregular) {
        dropIndex();
        return RecordSetTable::eraseAt(record);
    }
    // Index, id, shortcut and length are taken now because erasing changes the words the pointer
    // leads to.
    const auto index = int32_t(record - words());
    const uint64_t id = cardIdOf(record);
    const int shortcut = isShortcut(record);
    const int32_t length = record[0];
    if (uint32_t result = RecordSetTable::eraseAt(record))
        return result;
    const auto found = m_index.find(id);
    // The id is indexed at another place, so the index does not describe this record and cannot be
    // adjusted.
    if (found == m_index.end() || m_positions[found->second] != index) {
        dropIndex();
        return RESULT_OK;
    }
    // The slot stays, as other cards refer to theirs by number; shiftIndex passes over -1 because
    // it is below any index. With 100 cards left, the index is dropped once there are more than
    // 264 slots.
    m_positions[found->second] = -1;
    m_index.erase(found);
    m_shortcuts -= shortcut;
    // Mostly erased slots: the next look-up builds the index afresh.
    if (m_positions.size() > 2 * m_index.size() + 64)
        dropIndex();
    else
        shiftIndex(index, -length);
    return RESULT_OK;
}

uint32_t CardDataTable::replaceAtIndex(int32_t index, const uint16_t* record)
{
    const bool valid =
        record && record[0] && index >= 0 && index < used() && words()[index] != 0 && words()[index] <= used() - index;
    // A replacement under another id would leave the old id in the map, so that case rebuilds.
    if (!valid || !m_indexed || m_irregular || cardIdOf(record) != cardIdOf(words() + index)) {
        dropIndex();
        return RecordSetTable::replaceAtIndex(index, record);
    }
    // A record growing from 20 to 26 words gives 6, added to every card after it; the record
    // itself keeps its start. Both this and the shortcut difference need the old words, so they
    // come before the replacement.
    const int32_t delta = int32_t(record[0]) - int32_t(words()[index]);
    const int shortcutsAdded = isShortcut(record) - isShortcut(words() + index);
    if (uint32_t result = RecordSetTable::replaceAtIndex(index, record))
        return result;
    shiftIndex(index, delta);
    m_shortcuts += shortcutsAdded;
    return RESULT_OK;
}

int32_t CardDataTable::takeOver(RecordSetBuffer& other)
{
    dropIndex();
    return RecordSetTable::takeOver(other);
}

void CardDataTable::adopt(std::unique_ptr<uint16_t[]> words, int32_t used, uint32_t capacity)
{
    dropIndex();
    RecordSetTable::adopt(std::move(words), used, capacity);
}

void CardDataTable::reset()
{
    // Positions refer to the words about to be dropped.
    dropIndex();
    // Records dropped before a commit took them: a repair under way did not happen.
    m_twins.rolledBack();
    RecordSetTable::reset();
}

} // namespace DBWallet
