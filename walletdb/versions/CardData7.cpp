/*
 * Loads the card section into m_table on demand, finds cards by id through the table or by name
 * through a walk over its records, and copies the found words into the caller's card. A card to be
 * stored goes through prepareForStore(), which makes one copy with its file changes applied and an
 * encrypted one for the table, and through finishStore(), which settles the caller's card.
 * Deletions and edits without file changes set m_changesUnsaved, and saveChanges() must run before
 * the commit to write them. Word indexes can go stale whenever the table changes, so they are
 * looked up just before use.
 */
#include "walletdb/versions/CardData7.h"

#include "base/NoCaseCompare.h"
#include "base/UnicodeConversions.h"
#include "walletcrypto/Cryptor.h"
#include "walletdb/DDCardRec.h"
#include "walletdb/DDCardRecLister.h"
#include "walletdb/RecordText.h"
#include "walletdb/SettingsRecord.h"
#include "walletdb/UniqueId.h"
#include "walletdb/blockfile/DBAccess.h"
#include "walletdb/blockfile/ResultCodes.h"

#include <algorithm>
#include <cwchar>
#include <set>
#include <string>
#include <vector>

namespace DBWallet {

namespace {

using Iterator = RecordSetBuffer::Iterator;

constexpr uint16_t kCardSectionInfo = 2;
// Limit in wchar_t units for a name to which suggestCardName() has added a number.
constexpr uint32_t kLongestName = 255;
// Wallets from format 3 on keep cards encrypted.
constexpr uint32_t kFirstEncryptedFormat = 3;

bool isBlank(const wchar_t* name) { return !name || !*name; }

// A card's name matches ignoring letter case; a card without a name matches only no name.
bool nameMatches(const DDCardRec& card, const wchar_t* name)
{
    // A missing NAME field is tested first, so that null and empty names both find a card without
    // a name.
    if (!card.FindField(DDCardRec::NAME))
        return isBlank(name);
    return name && wcsCompareNoCase(recordText(card, DDCardRec::NAME).c_str(), name) == 0;
}

} // namespace

CardData7::CardData7(WalletDatabase& database, DBAccess& file)
    : m_database(database), m_file(file), m_table(file, 0xFFFF)
{}

uint32_t CardData7::create(SettingsRecord& settings)
{
    uint32_t section = 0;
    if (uint32_t code = m_file.createSection(section, RecordSetTable::SECTION_TYPE, 0))
        return code;
    if (uint32_t code = m_file.setSectionInfo(section, kCardSectionInfo))
        return code;
    settings.set16(SettingsRecord::CARD_SECTION, uint16_t(section));
    m_section = section;
    m_table.attachSection(section);
    // Without a key record section the wallet also gets a second card section. It is only noted in
    // the settings; this table stays attached to the first.
    if (settings.get16(SettingsRecord::KEY_RECORD_SECTION) == 0) {
        uint32_t second = 0;
        if (uint32_t code = m_file.createSection(second, RecordSetTable::SECTION_TYPE, 0))
            return code;
        if (uint32_t code = m_file.setSectionInfo(second, kCardSectionInfo))
            return code;
        settings.set16(SettingsRecord::SECOND_CARD_SECTION, uint16_t(second));
    }
    const auto type = uint16_t(Cryptor::defaultEncryptionType());
    settings.set16(SettingsRecord::ENCRYPTION_TYPE, type);
    settings.set16(SettingsRecord::SECOND_ENCRYPTION_TYPE, type);
    settings.setFlag(SettingsRecord::FLAG_SECOND_ENCRYPTION_TYPE, true);
    return RESULT_OK;
}

uint32_t CardData7::attach(const SettingsRecord& settings)
{
    m_section = settings.get16(SettingsRecord::CARD_SECTION);
    m_table.attachSection(m_section);
    return RESULT_OK;
}

// Reads the settings from the file each time, so the answer does not depend on m_section or on
// attach() having run.
uint32_t CardData7::sectionNumber(bool first, uint32_t& section)
{
    SettingsRecord settings;
    if (uint32_t code = settings.read(m_file))
        return code;
    section = settings.get16(first ? SettingsRecord::CARD_SECTION : SettingsRecord::SECOND_CARD_SECTION);
    return RESULT_OK;
}

// Every method that needs the records calls this first. Setting the cryptor on each call keeps the
// table on the one the database holds now.
uint32_t CardData7::loadTable()
{
    // Old files may hold the section encrypted as a whole.
    m_table.setCryptor(m_database.getCryptor());
    return m_table.load();
}

void CardData7::unload()
{
    m_table.reset();
    // The unsaved changes went with the table; a flag left set would make saveChanges() write a
    // table that was just reset.
    m_changesUnsaved = false;
}

// Must hold before cards are encrypted or decrypted. prepareForStore() relies on the null check
// here when it dereferences the database's cryptor.
bool CardData7::isUnlocked()
{
    const Cryptor* cryptor = m_database.getCryptor();
    return m_database.isUnlocked() && cryptor && cryptor->isKeySet();
}

// Calls visit with each record and its word index until visit returns true. The iterator runs over
// the table itself, so visit must not change it.
uint32_t CardData7::walk(const std::function<bool(const DDCardRec& card, int32_t index)>& visit)
{
    if (uint32_t code = loadTable())
        return code;
    DDCardRec view;
    Iterator it = Iterator::begin(m_table);
    for (; it.differs(Iterator::end(m_table)) && !it.error(); it.next()) {
        view.AttachRecord(it.record());
        if (visit(view, it.position()))
            return RESULT_OK;
    }
    // A record that cannot be read ends the loop as well; returning the error lets callers tell an
    // unreadable table from a card that is not there.
    return it.error();
}

uint32_t CardData7::findById(uint64_t id, int32_t& index)
{
    index = -1;
    if (uint32_t code = loadTable())
        return code;
    return m_table.findCard(id, index);
}

// Scans in table order and takes the first match, so of two cards with the same name in a category
// the earlier one is found. A blank name finds the category's first card without a name.
uint32_t CardData7::findByName(const wchar_t* name, uint64_t categoryId, int32_t& index)
{
    index = -1;
    const uint32_t code = walk([&](const DDCardRec& card, int32_t at) {
        // The category is compared first, which spares converting the names of cards in other
        // categories.
        if (card.LongLongFieldValue(DDCardRec::PARENT_ID) != categoryId || !nameMatches(card, name))
            return false;
        index = at;
        return true;
    });
    // A read error outranks not found, since the unread rest of the table might hold the card.
    return code ? code : index < 0 ? DBW_RECORD_NOT_FOUND : RESULT_OK;
}

// The index is not checked here: it must come from a lookup made since the last change to the
// table.
uint32_t CardData7::copyOut(int32_t index, DDCardRec& card)
{
    card.ClearRecord();
    return card.DupRecord(m_table.words() + index);
}

uint32_t CardData7::copyOutDecrypted(int32_t index, DDCardRec& card)
{
    if (uint32_t code = copyOut(index, card))
        return code;
    // Plain cards and those of formats before 3 are complete as copied, so they are returned even
    // while the wallet is locked.
    if (m_database.getDatabaseVersion() < kFirstEncryptedFormat || !card.IsEncrypted())
        return RESULT_OK;
    // The card already holds the encrypted copy when this code is returned.
    if (!isUnlocked())
        return DBW_PASSWORD_NOT_GIVEN;
    return card.Decrypt(m_database);
}

// Applies the change to the stored words without decrypting them, so an encrypted card can be
// changed while the wallet is locked. The change may therefore touch only fields that are readable
// in that state.
uint32_t CardData7::changeStoredCard(const wchar_t* name, uint64_t categoryId,
                                     const std::function<uint32_t(DDCardRec&)>& change)
{
    int32_t index = -1;
    if (uint32_t code = findByName(name, categoryId, index))
        return code;
    DDCardRec card;
    if (uint32_t code = copyOut(index, card))
        return code;
    if (uint32_t code = change(card))
        return code;
    // With mayEncrypt false an encrypted card passes through as it is, while a plain one is
    // refused by prepareForStore().
    return updateCard(card.LongLongFieldValue(DDCardRec::CARD_ID), card, false);
}

uint32_t CardData7::prepareForStore(DDCardRec& card, bool mayEncrypt, DDCardRec& applied, DDCardRec& stored)
{
    const bool plain = !card.IsEncrypted();
    // An encrypted card is accepted whatever mayEncrypt says. A plain one needs both the caller's
    // leave and an unlocked wallet, so plain text is not written to the table.
    if (plain && (!mayEncrypt || !isUnlocked()))
        return DBW_PASSWORD_NOT_GIVEN;
    // The file changes are applied to a copy: should any later step fail, the transaction takes
    // the stored files back and the card must still hold its changes, not references to them.
    if (uint32_t code = applied.DupRecord(card.GetRecord()))
        return code;
    // DupRecord() is given the record's words alone, so the pending file changes have to be cloned
    // onto the copy separately.
    for (int slot : {DDCardRec::SLOT_ATTACHMENT, DDCardRec::SLOT_PICTURE})
        if (const CardFileChange* change = card.GetFileChange(slot))
            applied.SetFileChange(slot, std::make_unique<CardFileChange>(*change));
    if (uint32_t code = applied.ApplyFileChanges(m_database))
        return code;
    // The table gets an encrypted copy; the caller's card stays plain.
    if (uint32_t code = stored.DupRecord(applied.GetRecord()))
        return code;
    return plain ? stored.EncryptCard(*m_database.getCryptor()) : RESULT_OK;
}

bool CardData7::changesFiles(const DDCardRec& card)
{
    return card.GetFileChange(DDCardRec::SLOT_ATTACHMENT) || card.GetFileChange(DDCardRec::SLOT_PICTURE);
}

// Takes the result of storing the table as its code. On failure the caller's card keeps its
// pending file changes and can be stored again.
uint32_t CardData7::finishStore(DDCardRec& card, const DDCardRec& applied, uint32_t code)
{
    if (code || !changesFiles(card))
        return code;
    // Stored: the card now refers to its files as the table does.
    if (uint32_t made = card.MakeDynamic())
        return made;
    // The copy comes from applied and not from the stored record, so a card that was plain stays
    // plain for the caller.
    if (uint32_t copied = card.DupRecord(applied.GetRecord()))
        return copied;
    // Left in place, the changes would be applied a second time by the next store of this card.
    card.SetFileChange(DDCardRec::SLOT_ATTACHMENT, nullptr);
    card.SetFileChange(DDCardRec::SLOT_PICTURE, nullptr);
    return RESULT_OK;
}

// Works on a copy of the record, so dropping the references does not alter the table's own words.
uint32_t CardData7::removeFilesOf(int32_t index)
{
    DDCardRec card;
    if (uint32_t code = copyOut(index, card))
        return code;
    if (uint32_t code = card.RemoveFileRef(m_database, DDCardRec::SLOT_PICTURE, true))
        return code;
    return card.RemoveFileRef(m_database, DDCardRec::SLOT_ATTACHMENT, true);
}

uint32_t CardData7::eraseAt(int32_t index)
{
    // The files go first, while the record still names them; if that fails, the record stays.
    if (uint32_t code = removeFilesOf(index))
        return code;
    if (uint32_t code = m_table.eraseAtIndex(index))
        return code;
    m_changesUnsaved = true;
    return RESULT_OK;
}

uint32_t CardData7::saveChanges()
{
    if (!m_changesUnsaved)
        return RESULT_OK;
    if (uint32_t code = m_table.save())
        return code;
    // Cleared only after a successful save, so that a failed one can be tried again.
    m_changesUnsaved = false;
    return RESULT_OK;
}

bool CardData7::hasCards()
{
    // A table that cannot be loaded is reported as having no cards.
    if (loadTable())
        return false;
    return m_table.used() > 0;
}

uint32_t CardData7::forEachCard(DDCardRecLister& lister, bool decrypt)
{
    if (uint32_t code = loadTable())
        return code;
    // Either side can ask for decryption; a lister that needs plain cards gets them even when the
    // caller passed false.
    decrypt = decrypt || lister.wantsDecryptedCards();
    // The listing runs over a copy of the words, so a lister that changes the table cannot
    // pull them from under it.
    RecordSetBuffer snapshot;
    if (uint32_t code = snapshot.copyWords(m_table.words(), uint32_t(m_table.used())))
        return code;
    // Counts cards as 0, 1, 2 and so on, unlike the word indexes that walk() hands out.
    uint32_t index = 0;
    DDCardRec card;
    for (Iterator it = Iterator::begin(snapshot); it.differs(Iterator::end(snapshot)); it.next(), ++index) {
        if (it.error())
            return it.error();
        card.AttachRecord(it.record());
        if (decrypt && card.IsEncrypted()) {
            // The listing ends at the first encrypted card of a locked wallet; plain cards before
            // it have already reached the lister.
            if (!isUnlocked())
                return DBW_PASSWORD_NOT_GIVEN;
            // The attached card still refers to the snapshot's words, so it gets its own before
            // Decrypt() rewrites them.
            if (uint32_t code = card.MakeDynamic())
                return code;
            if (uint32_t code = card.Decrypt(m_database))
                return code;
        }
        if (uint32_t code = lister.listCard(index, card))
            return code;
    }
    return RESULT_OK;
}

uint32_t CardData7::countCards(uint64_t& count)
{
    count = 0;
    uint32_t records = 0;
    const uint32_t code = m_table.count(records);
    count = records;
    return code;
}

uint32_t CardData7::renameCard(uint64_t categoryId, const wchar_t* oldName, const wchar_t* newName)
{
    if (isBlank(newName))
        return DBW_NAME_IS_BLANK;
    int32_t index = -1;
    // Finding the new name is an error only if it differs from the old one in more than letter
    // case. Renaming "Mail" to "MAIL" finds the card itself and goes on; renaming "Mail" to "Shop"
    // fails when the category has a "Shop".
    uint32_t code = findByName(newName, categoryId, index);
    if (!code && wcsCompareNoCase(oldName, newName) != 0)
        return DBW_CARD_ALREADY_EXISTS;
    if (code && code != DBW_RECORD_NOT_FOUND)
        return code;
    return changeStoredCard(oldName, categoryId,
                            [newName](DDCardRec& card) { return card.SetCharField(DDCardRec::NAME, newName); });
}

uint32_t CardData7::moveCard(uint64_t fromCategoryId, const wchar_t* name, uint64_t toCategoryId)
{
    Category* category = nullptr;
    // Both lookups only check that the categories exist; the pointer they fill is not used.
    if (uint32_t code = m_database.getCategory(fromCategoryId, category))
        return code;
    if (uint32_t code = m_database.getCategory(toCategoryId, category))
        return code;
    int32_t index = -1;
    // Moving a card to the category it is already in ends here too, because the card finds itself.
    const uint32_t taken = findByName(name, toCategoryId, index);
    if (!taken)
        return DBW_CARD_ALREADY_EXISTS;
    if (taken != DBW_RECORD_NOT_FOUND)
        return taken;
    // A move is the user's save of the card: its protected part is stored anew, with a fresh random
    // block, as an edit's is. Else a card moved away and back is the very record it was, and a sync
    // cannot tell it from one nobody touched since (a copied home's move of it would replace it).
    if (uint32_t code = findByName(name, fromCategoryId, index))
        return code;
    DDCardRec card;
    if (uint32_t code = copyOut(index, card))
        return code;
    // In a locked wallet the encrypted words are stored as they are, with only the parent changed.
    // The same flag later tells updateCard() whether it may encrypt, as the card is plain exactly
    // when it was decrypted here.
    const bool storedAnew = card.IsEncrypted() && isUnlocked();
    if (storedAnew)
        if (uint32_t code = card.Decrypt(m_database))
            return code;
    if (uint32_t code = card.SetLongLongField(DDCardRec::PARENT_ID, toCategoryId))
        return code;
    return updateCard(card.LongLongFieldValue(DDCardRec::CARD_ID), card, storedAnew);
}

// Works on the caller's card, so the caller sees the id under which it is stored. A new id is
// looked up again before it is accepted.
uint32_t CardData7::takeFreeId(DDCardRec& card)
{
    int32_t index = -1;
    while (findById(card.LongLongFieldValue(DDCardRec::CARD_ID), index) == RESULT_OK) {
        if (uint32_t code = card.MakeDynamic())
            return code;
        if (uint32_t code = card.SetLongLongField(DDCardRec::CARD_ID, newUniqueId()))
            return code;
    }
    return RESULT_OK;
}

uint32_t CardData7::addCard(DDCardRec& card, bool mayEncrypt)
{
    // The id must be settled before prepareForStore() makes its copies, or the table would get the
    // old one. Names are not compared here: a name already used in the category is accepted.
    if (uint32_t code = takeFreeId(card))
        return code;
    DDCardRec applied, stored;
    if (uint32_t code = prepareForStore(card, mayEncrypt, applied, stored))
        return code;
    if (uint32_t code = m_table.append(stored.GetRecord()))
        return code;
    // Saves at once instead of leaving the work to saveChanges(), so finishStore() learns whether
    // the new card was written.
    return finishStore(card, applied, m_table.save());
}

uint32_t CardData7::getCardByName(uint64_t categoryId, const wchar_t* name, DDCardRec& card, bool decrypt)
{
    int32_t index = -1;
    if (uint32_t code = findByName(name, categoryId, index))
        return code;
    return decrypt ? copyOutDecrypted(index, card) : copyOut(index, card);
}

uint32_t CardData7::cardExists(uint64_t id, bool& exists)
{
    int32_t index = -1;
    const uint32_t code = findById(id, index);
    exists = code == RESULT_OK;
    // A missing card is an answer here, not a failure; other codes are passed on with exists set
    // to false.
    return code == DBW_RECORD_NOT_FOUND ? RESULT_OK : code;
}

uint32_t CardData7::replaceCardByName(uint64_t categoryId, const wchar_t* name, DDCardRec& card, bool mayEncrypt)
{
    DDCardRec applied, stored;
    if (uint32_t code = prepareForStore(card, mayEncrypt, applied, stored))
        return code;
    int32_t index = -1;
    // Looked up after prepareForStore(), so the index is fresh when replaceAt() uses it. The whole
    // record is replaced, and the new card's own id and name may differ from those of the old one.
    if (uint32_t code = findByName(name, categoryId, index))
        return code;
    return finishStore(card, applied, replaceAt(index, stored, changesFiles(card)));
}

uint32_t CardData7::updateCard(uint64_t id, DDCardRec& card, bool mayEncrypt)
{
    DDCardRec applied, stored;
    if (uint32_t code = prepareForStore(card, mayEncrypt, applied, stored))
        return code;
    int32_t index = -1;
    if (uint32_t code = findById(id, index))
        return code;
    return finishStore(card, applied, replaceAt(index, stored, changesFiles(card)));
}

uint32_t CardData7::replaceAt(int32_t index, const DDCardRec& stored, bool changesFiles)
{
    // Later records may move when the new one has another length, so indexes found before this
    // call must not be used again.
    if (uint32_t code = m_table.replaceAtIndex(index, stored.GetRecord()))
        return code;
    // A card that took file changes must know the table is stored; any other waits for the commit,
    // so that edits that move the cards after them write those once.
    if (changesFiles)
        return m_table.save();
    m_changesUnsaved = true;
    return RESULT_OK;
}

uint32_t CardData7::findCardByName(const wchar_t* name, uint64_t categoryId, uint32_t& position)
{
    int32_t index = -1;
    const uint32_t code = findByName(name, categoryId, index);
    // Position 0 is also that of the table's first card, so callers have to go by the code.
    position = code ? 0 : uint32_t(index);
    return code;
}

uint32_t CardData7::getCardViewByName(const wchar_t* name, uint64_t categoryId, DDCardRec& card)
{
    int32_t index = -1;
    if (uint32_t code = findByName(name, categoryId, index))
        return code;
    // The caller gets a copy of the stored words, which later changes to the table do not affect.
    return copyOut(index, card);
}

uint32_t CardData7::getCard(uint64_t id, DDCardRec& card)
{
    int32_t index = -1;
    if (uint32_t code = findById(id, index))
        return code;
    return copyOut(index, card);
}

uint32_t CardData7::clearCategory(uint64_t categoryId, RemovedShortcutList* removed)
{
    return deleteCardsOfCategory(categoryId, removed);
}

uint32_t CardData7::deleteCardsOfCategory(uint64_t categoryId, RemovedShortcutList* removed)
{
    if (uint32_t code = loadTable())
        return code;
    // Ids are gathered during the walk and their shortcuts removed after it, because
    // deleteShortcutsTo() erases from the same table and would upset this iterator.
    std::vector<uint64_t> deleted;
    DDCardRec view;
    Iterator it = Iterator::begin(m_table);
    while (it.differs(Iterator::end(m_table))) {
        if (it.error())
            return it.error();
        view.AttachRecord(it.record());
        if (view.LongLongFieldValue(DDCardRec::PARENT_ID) != categoryId) {
            it.next();
            continue;
        }
        // Read before the erase, since the view lies on the words that are about to go.
        deleted.push_back(view.LongLongFieldValue(DDCardRec::CARD_ID));
        if (uint32_t code = removeFilesOf(it.position()))
            return code;
        // The iterator stays where the next record now stands.
        if (uint32_t code = m_table.eraseAt(it))
            return code;
        m_changesUnsaved = true;
        it.next();
    }
    // Shortcuts may stand in other categories: with card 7 deleted here, a shortcut to 7 elsewhere
    // goes as well and is noted in removed.
    for (uint64_t id : deleted)
        if (uint32_t code = deleteShortcutsTo(id, removed))
            return code;
    // Unlike deleteCard(), this writes the table itself, once for all cards and shortcuts. An
    // earlier error leaves the flag set for what was already erased.
    return saveChanges();
}

uint32_t CardData7::deleteShortcutsTo(uint64_t cardId, RemovedShortcutList* removed)
{
    if (uint32_t code = loadTable())
        return code;
    // Saves a walk over all records for each deleted card when the table has no shortcut.
    if (m_table.holdsNoShortcut())
        return RESULT_OK;
    DDCardRec view;
    Iterator it = Iterator::begin(m_table);
    while (it.differs(Iterator::end(m_table))) {
        if (it.error())
            return it.error();
        view.AttachRecord(it.record());
        if (view.LongLongFieldValue(DDCardRec::SHORTCUT_SOURCE_ID) != cardId) {
            it.next();
            continue;
        }
        // The shortcut's own id and category are noted, not those of its source, and before the
        // erase takes the words away.
        if (removed)
            removed->append(
                {view.LongLongFieldValue(DDCardRec::CARD_ID), view.LongLongFieldValue(DDCardRec::PARENT_ID)});
        if (uint32_t code = m_table.eraseAt(it))
            return code;
        m_changesUnsaved = true;
        it.next();
    }
    return RESULT_OK;
}

uint32_t CardData7::deleteCard(uint64_t id, bool deleteShortcuts, RemovedShortcutList* removed)
{
    int32_t index = -1;
    uint32_t code = findById(id, index);
    if (!code)
        code = eraseAt(index);
    if (!deleteShortcuts)
        return code;
    // Runs even when the card was not found: shortcuts left behind by a missing card are still
    // erased, and the call then returns DBW_RECORD_NOT_FOUND. Nothing is saved here.
    const uint32_t shortcuts = deleteShortcutsTo(id, removed);
    return code ? code : shortcuts;
}

uint32_t CardData7::suggestCardName(uint64_t categoryId, const wchar_t* baseName, uint64_t ownCardId, wchar_t* name,
                                    uint32_t size)
{
    const std::wstring base = baseName ? baseName : L"";
    // Free when no card of the category has the name, or only the caller's own card.
    auto isFree = [&](const std::wstring& candidate, uint32_t& code) {
        int32_t index = -1;
        code = findByName(candidate.c_str(), categoryId, index);
        if (code == DBW_RECORD_NOT_FOUND)
            code = RESULT_OK;
        else if (!code) {
            DDCardRec holder;
            holder.AttachRecord(m_table.words() + index);
            return holder.LongLongFieldValue(DDCardRec::CARD_ID) == ownCardId;
        }
        // A read error also answers true, which ends the numbering loop; the caller then sees the
        // code.
        return true;
    };
    std::wstring candidate = base;
    uint32_t code = RESULT_OK;
    // Tries the base itself, then "Mail 2", "Mail 3" and so on for the base "Mail".
    for (uint32_t number = 2; !isFree(candidate, code); ++number) {
        if (code)
            return code;
        const std::wstring suffix = L" " + std::to_wstring(number);
        // The base is shortened to make room for the number: of 255 characters, 253 stay before "
        // 2" and 252 before " 10".
        candidate = base.substr(0, kLongestName - suffix.size()) + suffix;
    }
    if (code)
        return code;
    // The size counts the closing zero. With size 4, "Mail" is cut to "Mai"; with size 0 nothing
    // is written.
    if (size) {
        const size_t length = std::min<size_t>(candidate.size(), size - 1);
        std::wmemcpy(name, candidate.c_str(), length);
        name[length] = 0;
    }
    return RESULT_OK;
}

uint32_t CardData7::nextCardByName(uint64_t categoryId, const wchar_t* referenceName, DDCardRec& card, int direction)
{
    // Zero asks for the next name, any other direction for the previous one. Without a reference
    // these are the first and last names of the category.
    const bool forward = direction == 0;
    const bool hasReference = !isBlank(referenceName);
    std::wstring best;
    int32_t bestIndex = -1;
    const uint32_t code = walk([&](const DDCardRec& view, int32_t at) {
        if (view.LongLongFieldValue(DDCardRec::PARENT_ID) != categoryId || !view.FindField(DDCardRec::NAME))
            return false;
        const std::wstring name = recordText(view, DDCardRec::NAME);
        if (hasReference) {
            const int order = wcsCompareNoCase(name.c_str(), referenceName);
            // Names equal to the reference but for case are passed over, so a step leaves the
            // reference name. From "Mail" among "Bank", "Mail" and "Shop", forward gives "Shop"
            // and backward gives "Bank".
            if (forward ? order <= 0 : order >= 0)
                return false;
        }
        // The comparison is strict, so among names equal but for case the earliest in the table is
        // kept.
        if (bestIndex < 0 || (forward ? wcsCompareNoCase(name.c_str(), best.c_str()) < 0
                                      : wcsCompareNoCase(name.c_str(), best.c_str()) > 0)) {
            best = name;
            bestIndex = at;
        }
        // Table order is not name order, so the best match is known only after the whole walk.
        return false;
    });
    if (code)
        return code;
    if (bestIndex < 0)
        return DBW_RECORD_NOT_FOUND;
    return copyOutDecrypted(bestIndex, card);
}

uint32_t CardData7::nextCardByName16(uint64_t categoryId, const char16_t* referenceName, DDCardRec& card, int direction)
{
    // A null reference becomes an empty one, which nextCardByName() treats as no reference.
    const std::wstring reference = referenceName ? utf16ToWString(referenceName) : std::wstring();
    return nextCardByName(categoryId, reference.c_str(), card, direction);
}

uint32_t CardData7::nextCardAcrossCategories(uint64_t categoryId, const wchar_t* referenceName, DDCardRec& card,
                                             int direction)
{
    // The call is virtual, so a table with two sections searches each category in the section it
    // belongs to.
    uint32_t code = nextCardByName(categoryId, referenceName, card, direction);
    // Equal category names could make the walk circle without meeting the start again.
    std::set<uint64_t> visited{categoryId};
    for (uint64_t current = categoryId; code == DBW_RECORD_NOT_FOUND;) {
        uint64_t next = 0;
        code = m_database.neighbourCategoryByName(current, next, direction);
        // At the last category the search starts over from category 0, so it wraps round to those
        // before the start.
        if (code == DBW_RECORD_NOT_FOUND)
            code = m_database.neighbourCategoryByName(0, next, direction);
        if (code)
            return code;
        // Meeting a visited category means the round is complete. With a single category it comes
        // up again at once, so the search does not wrap to that category's own first card.
        if (!visited.insert(next).second)
            return DBW_RECORD_NOT_FOUND;
        // The reference name belonged to the starting category; in the others the first or last
        // card is wanted.
        code = nextCardByName(next, nullptr, card, direction);
        current = next;
    }
    return code;
}

uint32_t CardData7::getCardIndex(const uint16_t* record)
{
    if (!m_table.isLoaded() || !m_table.words() || record < m_table.words() ||
        record >= m_table.words() + m_table.used())
        return 0;
    // The difference counts 16-bit words, not bytes: a record 20 bytes into the table gives 10.
    // The first record gives 0, the same as a pointer outside.
    return uint32_t(record - m_table.words());
}

bool CardData7::isEmbeddedFileShared(uint32_t section, uint64_t ownCardId)
{
    // The card's own record does not share the file; a second record under its id (a file may
    // hold one) does.
    bool shared = false;
    int ownRecords = 0;
    const uint32_t code = walk([&](const DDCardRec& card, int32_t) {
        if (card.GetEmbeddedFileId(DDCardRec::SLOT_PICTURE) != section &&
            card.GetEmbeddedFileId(DDCardRec::SLOT_ATTACHMENT) != section)
            return false;
        // The counter moves only for records under the caller's own id: the first makes it 1 and
        // does not count as sharing, a second makes it 2 and does.
        shared = card.LongLongFieldValue(DDCardRec::CARD_ID) != ownCardId || ++ownRecords > 1;
        return shared;
    });
    // Without the whole table the file is kept: an unused one is cleaned up later, a deleted
    // one that was in use is lost.
    return shared || code != RESULT_OK;
}

uint32_t CardData7::findOrphanedShortcuts(std::vector<uint64_t>& orphans, bool firstOnly)
{
    orphans.clear();
    const uint32_t code = walk([&](const DDCardRec& card, int32_t) {
        if (!card.IsShortcut())
            return false;
        int32_t source = -1;
        if (m_table.findCard(card.GetShortcutSourceId(), source) == RESULT_OK)
            return false;
        // Ids are kept rather than indexes, because each later deletion can move the records
        // behind it.
        orphans.push_back(card.LongLongFieldValue(DDCardRec::CARD_ID));
        return firstOnly;
    });
    return code;
}

uint32_t CardData7::deleteOrphanedShortcuts()
{
    std::vector<uint64_t> orphans;
    if (uint32_t code = findOrphanedShortcuts(orphans, false))
        return code;
    // Shortcuts to the deleted ones are not followed, and the deletions stay in memory until
    // saveChanges().
    for (uint64_t id : orphans)
        if (uint32_t deleted = deleteCard(id, false, nullptr))
            return deleted;
    return RESULT_OK;
}

bool CardData7::mayHoldOrphanedShortcuts()
{
    if (!m_table.isLoaded())
        return true;
    // After an edit the index usually knows there is no shortcut: 10,000 cards need not be read.
    if (m_table.isKnownToHoldNoShortcut())
        return false;
    std::vector<uint64_t> orphans;
    // One orphan is enough for the answer, and a walk that fails counts as a yes.
    return findOrphanedShortcuts(orphans, true) != RESULT_OK || !orphans.empty();
}

uint32_t CardData7::forEachLoadedCard(DataRecordLister& lister)
{
    if (uint32_t code = loadTable())
        return code;
    // Hands the lister to the table directly, without the snapshot and the decryption that
    // forEachCard() adds.
    return m_table.forEach(lister);
}

uint32_t CardData7::listRepeatedCardIds(RepeatedCardIdList& repeated)
{
    repeated.clear();
    if (uint32_t code = loadTable())
        return code;
    repeated = m_table.repeatedIds();
    return RESULT_OK;
}

uint32_t CardData7::repairRepeatedCardIds()
{
    if (uint32_t code = loadTable())
        return code;
    // Without repeated ids the table is neither marked as changed nor written.
    if (m_table.repeatedIds().empty())
        return RESULT_OK;
    m_table.keepTwinIds();
    // Without the flag saveChanges() would return at once and the new ids would stay in memory.
    m_changesUnsaved = true;
    return saveChanges();
}

} // namespace DBWallet
