// The operations WalletDbCommon hands to one of its member tables. Before a wallet is created or
// opened there are no tables, and every such operation answers 15 (no open database) or its
// neutral value.
#include "walletcrypto/CryptorEx.h"
#include "walletdb/Category.h"
#include "walletdb/blockfile/ResultCodes.h"
#include "walletdb/versions/CardData.h"
#include "walletdb/versions/CategoryData.h"
#include "walletdb/versions/EncryptionData.h"
#include "walletdb/versions/FileSxnData.h"
#include "walletdb/versions/SettingsData.h"
#include "walletdb/versions/WalletDbCommon.h"

namespace DBWallet {

// Encryption.

uint32_t WalletDbCommon::getKeyInfo(KeyIdentity& identity)
{
    // Without tables the identity keeps whatever the caller had in it, so read it only after
    // RESULT_OK.
    return m_encryption ? m_encryption->getKeyIdentity(identity) : DBA_DATABASE_NOT_OPEN;
}

// The password is passed on as it is, null included, and the answer of the encryption table is
// returned unchanged.
uint32_t WalletDbCommon::providePassword(const wchar_t* password)
{
    return m_encryption ? m_encryption->providePassword(password) : DBA_DATABASE_NOT_OPEN;
}

// Unlike setCryptor, this reports whether the key was taken, so use it where a failure matters.
uint32_t WalletDbCommon::loadKey(const Cryptor& cryptor)
{
    return m_encryption ? m_encryption->provideCryptor(cryptor) : DBA_DATABASE_NOT_OPEN;
}

uint32_t WalletDbCommon::matchesPasswordHash(const uint8_t* hash16, bool& matches)
{
    // Cleared first, so a caller that looks only at the flag sees no match when no wallet is open.
    matches = false;
    return m_encryption ? m_encryption->matchesPasswordHash(hash16, matches) : DBA_DATABASE_NOT_OPEN;
}

// False means locked or no wallet open; a caller that must tell the two apart needs an operation
// with a result code.
bool WalletDbCommon::isUnlocked() { return m_encryption && m_encryption->isUnlocked(); }

// False covers both a wallet that has a password and the case without tables, so it does not prove
// that a password exists.
bool WalletDbCommon::isNoPasswordWallet() { return m_encryption && m_encryption->isNoPassword(); }

// With no tables there is nothing to lock, so the answer is RESULT_OK and not 15. A caller may
// lock without first checking that a wallet is open.
uint32_t WalletDbCommon::lock() { return m_encryption ? m_encryption->lock() : RESULT_OK; }

uint32_t WalletDbCommon::setPassword(const wchar_t* password)
{
    // Checked before the transaction starts, since beginning one makes no sense when there is no
    // table to do the work.
    if (!m_encryption)
        return DBA_DATABASE_NOT_OPEN;
    // When a transaction is already running, as in writeCopy, this one is nested: its success
    // commits nothing by itself, and the outermost end decides.
    return inTransaction([&] { return m_encryption->changePassword(password, nullptr, false); });
}

uint32_t WalletDbCommon::setNoPassword()
{
    if (!m_encryption)
        return DBA_DATABASE_NOT_OPEN;
    // Runs as one transaction for the same reason as setPassword: the change must take effect as a
    // whole or not at all.
    return inTransaction([&] { return m_encryption->setNoPassword(nullptr); });
}

// Opens no transaction of its own. During writeCopy the hint falls into the transaction that was
// begun there.
uint32_t WalletDbCommon::setPasswordHint(const wchar_t* hint)
{
    return m_encryption ? m_encryption->setPasswordHint(hint) : DBA_DATABASE_NOT_OPEN;
}

// The size counts wchar_t units, not bytes: copySettingsTo passes the number of elements of its
// array. Without tables the buffer is not written, so clear it beforehand if it may be read after
// an error.
uint32_t WalletDbCommon::getPasswordHint(wchar_t* buffer, uint32_t size)
{
    return m_encryption ? m_encryption->getPasswordHint(buffer, size) : DBA_DATABASE_NOT_OPEN;
}

uint32_t WalletDbCommon::getPasswordSetTime(uint32_t& seconds)
{
    // Gives the caller a defined value even when the call fails here; 0 together with an error is
    // not a stored time.
    seconds = 0;
    return m_encryption ? m_encryption->getPasswordTime(seconds) : DBA_DATABASE_NOT_OPEN;
}

uint32_t WalletDbCommon::setPasswordSetTime(uint32_t seconds)
{
    return m_encryption ? m_encryption->setPasswordTime(seconds) : DBA_DATABASE_NOT_OPEN;
}

uint32_t WalletDbCommon::setEncryptionType(uint32_t type, bool force, ProgressReporter*, bool fullEncryption,
                                           bool reencryptFiles)
{
    if (!m_encryption)
        return DBA_DATABASE_NOT_OPEN;
    // The table takes fullEncryption before force, the reverse of this method's order. Both are
    // bool, so a swap would still compile: a call with force true and fullEncryption false must
    // arrive as (type, false, true, reencryptFiles).
    return inTransaction(
        [&] { return m_encryption->changeEncryptionType(type, fullEncryption, force, reencryptFiles); });
}

uint32_t WalletDbCommon::reencrypt(uint64_t keyId, const uint8_t* key32, ProgressReporter* progress)
{
    if (!m_encryption)
        return DBA_DATABASE_NOT_OPEN;
    // The id and the key are handed over in a single step, and an error from the table rolls back
    // whatever had been written by then.
    return inTransaction([&] { return m_encryption->replaceDataKey(keyId, key32, progress); });
}

// This is a key type and not a result code, so the case without tables is 0; 15 would be taken for
// a type.
uint32_t WalletDbCommon::getEncryptionKeyType() { return m_encryption ? m_encryption->getKeyType() : 0; }

uint32_t WalletDbCommon::getKeyRing(const uint16_t*& words, uint32_t& wordCount)
{
    // Both outputs are reset together, so the pointer and the count never disagree when no wallet
    // is open.
    words = nullptr;
    wordCount = 0;
    return m_encryption ? m_encryption->getKeyRecordWords(words, wordCount) : DBA_DATABASE_NOT_OPEN;
}

// The count is in 16-bit words, not bytes: a block of 16 bytes is passed as 8.
uint32_t WalletDbCommon::replaceKeyRing(const uint16_t* words, uint32_t wordCount)
{
    return m_encryption ? m_encryption->setKeyRecordWords(words, wordCount) : DBA_DATABASE_NOT_OPEN;
}

// Counts in 16-bit words like replaceKeyRing, but goes to a different operation of the table, so
// the two are not interchangeable.
uint32_t WalletDbCommon::mergeKeyRing(const uint16_t* words, uint32_t wordCount)
{
    return m_encryption ? m_encryption->adoptKeyRecords(words, wordCount) : DBA_DATABASE_NOT_OPEN;
}

uint32_t WalletDbCommon::getKeyId(uint64_t& id)
{
    // Reset so that an id from an earlier call is not mistaken for this wallet's.
    id = 0;
    return m_encryption ? m_encryption->getDataKeyRecordId(id) : DBA_DATABASE_NOT_OPEN;
}

// Asks for the id of the verifier record, while getKeyId asks for that of the data key record; one
// must not be used in place of the other.
uint32_t WalletDbCommon::getPasswordKeyId(uint64_t& id)
{
    id = 0;
    return m_encryption ? m_encryption->getVerifierRecordId(id) : DBA_DATABASE_NOT_OPEN;
}

// None of the five outputs is reset here. After a 15 they still hold the caller's old values, so
// use them only on RESULT_OK.
uint32_t WalletDbCommon::exportKeyRecords(uint32_t& keyType, uint32_t& iterations, ByteBuffer& salt, ByteBuffer& iv,
                                          ByteBuffer& verifier)
{
    return m_encryption ? m_encryption->getPasswordVerifier(keyType, iterations, salt, iv, verifier)
                        : DBA_DATABASE_NOT_OPEN;
}

// Without tables the answer is an empty string and not null, so it can go straight into string
// functions such as wcscmp.
const wchar_t* WalletDbCommon::getPassword() { return m_encryption ? m_encryption->getPassword() : L""; }

// Null until the tables exist, so test the pointer before use.
Cryptor* WalletDbCommon::getCryptor() { return m_encryption ? m_encryption->getCryptor() : nullptr; }

// Has no result: without tables the cryptor is dropped and the caller gets no sign of it.
void WalletDbCommon::setCryptor(const Cryptor& cryptor)
{
    if (m_encryption)
        m_encryption->setCryptor(cryptor);
}

// Categories.

uint32_t WalletDbCommon::loadCategories() { return m_categories ? m_categories->load() : DBA_DATABASE_NOT_OPEN; }

// Can be called once after a series of changes, as copyCategoriesTo does after its last
// addCategory.
uint32_t WalletDbCommon::saveCategories() { return m_categories ? m_categories->save() : DBA_DATABASE_NOT_OPEN; }

// Only the contents of the table are dropped. The table itself stays, so later category calls
// still reach it and do not answer 15.
void WalletDbCommon::unloadCategories()
{
    if (m_categories)
        m_categories->clear();
}

// The table is asked for its top-level count, so do not take this as the size of the whole tree.
uint32_t WalletDbCommon::getCategoryCount(uint32_t& count)
{
    count = 0;
    return m_categories ? m_categories->countTopLevel(count) : DBA_DATABASE_NOT_OPEN;
}

uint32_t WalletDbCommon::renameCategory(uint64_t id, const wchar_t* newName)
{
    return m_categories ? m_categories->rename(id, newName) : DBA_DATABASE_NOT_OPEN;
}

uint32_t WalletDbCommon::getCategory(uint64_t id, Category*& category)
{
    // Cleared first, so a pointer left from an earlier lookup cannot be taken for a hit.
    category = nullptr;
    return m_categories ? m_categories->findById(id, category) : DBA_DATABASE_NOT_OPEN;
}

uint32_t WalletDbCommon::findCategory(const wchar_t* name, Category*& category)
{
    // Null before the search for the same reason as in getCategory.
    category = nullptr;
    return m_categories ? m_categories->findByName(name, category) : DBA_DATABASE_NOT_OPEN;
}

// Takes ownership on both paths, so the caller must neither delete nor use the category after the
// call, even when an error comes back.
uint32_t WalletDbCommon::appendCategory(Category* category)
{
    if (!m_categories) {
        // The category was handed over; it must not outlive the call.
        delete category;
        return DBA_DATABASE_NOT_OPEN;
    }
    return m_categories->appendCategory(category);
}

// The caller keeps its object here, in contrast to appendCategory. That is why copyCategoriesTo
// can pass the nodes of its own live tree.
uint32_t WalletDbCommon::addCategory(const Category& category)
{
    return m_categories ? m_categories->addCategory(category) : DBA_DATABASE_NOT_OPEN;
}

uint32_t WalletDbCommon::updateCategory(uint64_t id, const Category& category)
{
    return m_categories ? m_categories->updateCategory(id, category) : DBA_DATABASE_NOT_OPEN;
}

// Asks for the category alone; deleteCategoryAndCards is the call meant to cover its cards as
// well.
uint32_t WalletDbCommon::deleteCategory(uint64_t id)
{
    return m_categories ? m_categories->removeCategory(id) : DBA_DATABASE_NOT_OPEN;
}

uint32_t WalletDbCommon::moveCategory(uint64_t id, uint64_t newParentId)
{
    return m_categories ? m_categories->moveCategory(id, newParentId) : DBA_DATABASE_NOT_OPEN;
}

// Does not load anything. Call loadCategories first and be ready for null, as copyCategoriesTo
// does.
CategoryList* WalletDbCommon::getCategoryTree() { return m_categories ? m_categories->rootList() : nullptr; }

uint32_t WalletDbCommon::neighbourCategoryByName(uint64_t referenceId, uint64_t& id, int direction)
{
    // Zero stands until the table supplies a neighbour, so no old id survives a call without
    // tables.
    id = 0;
    return m_categories ? m_categories->neighbourByName(referenceId, id, direction) : DBA_DATABASE_NOT_OPEN;
}

// The caller owns the list. Null is the answer without tables, so test it before walking the ids.
std::unique_ptr<WalletDatabase::IdList> WalletDbCommon::getSubtreeIds(uint64_t categoryId)
{
    return m_categories ? m_categories->subtreeIds(categoryId) : nullptr;
}

uint32_t WalletDbCommon::deleteCategoryAndCards(uint64_t id, RemovedShortcutList* removed)
{
    return m_categories ? m_categories->deleteCategoryAndCards(id, removed) : DBA_DATABASE_NOT_OPEN;
}

// Neither a result nor the buffer size is passed, so the caller must provide enough room and fill
// the flags beforehand if they may be read with no wallet open.
void WalletDbCommon::getTopLevelExpandable(uint8_t* flags)
{
    if (m_categories)
        m_categories->topLevelExpandable(flags);
}

// Cards.

bool WalletDbCommon::hasCards() { return m_cards && m_cards->hasCards(); }

uint32_t WalletDbCommon::forEachCard(DDCardRecLister& lister, bool decrypt)
{
    return m_cards ? m_cards->forEachCard(lister, decrypt) : DBA_DATABASE_NOT_OPEN;
}

uint32_t WalletDbCommon::getCardCount(uint64_t& count)
{
    // A count of 0 is an empty wallet only if the result is RESULT_OK; with a 15 it merely means
    // that nothing was counted.
    count = 0;
    return m_cards ? m_cards->countCards(count) : DBA_DATABASE_NOT_OPEN;
}

uint32_t WalletDbCommon::renameCard(uint64_t parentId, const wchar_t* oldName, const wchar_t* newName)
{
    return m_cards ? m_cards->renameCard(parentId, oldName, newName) : DBA_DATABASE_NOT_OPEN;
}

uint32_t WalletDbCommon::moveCard(uint64_t oldParentId, const wchar_t* name, uint64_t newParentId)
{
    return m_cards ? m_cards->moveCard(oldParentId, name, newParentId) : DBA_DATABASE_NOT_OPEN;
}

// Also serves releaseCards. The card table object stays in place, so cards can be asked for again
// afterwards.
void WalletDbCommon::unloadCards()
{
    if (m_cards)
        m_cards->unload();
}

// The card is passed as a changeable reference, so hand in a record that may be altered; the
// copying lister gives a private duplicate.
uint32_t WalletDbCommon::addCard(DDCardRec& card, bool encrypt)
{
    return m_cards ? m_cards->addCard(card, encrypt) : DBA_DATABASE_NOT_OPEN;
}

uint32_t WalletDbCommon::getCardByName(uint64_t parentId, const wchar_t* name, DDCardRec& card, bool decrypt)
{
    return m_cards ? m_cards->getCardByName(parentId, name, card, decrypt) : DBA_DATABASE_NOT_OPEN;
}

uint32_t WalletDbCommon::doesCardExist(uint64_t id, bool& exists)
{
    // False without tables says nothing about the card, so check the result before relying on it.
    exists = false;
    return m_cards ? m_cards->cardExists(id, exists) : DBA_DATABASE_NOT_OPEN;
}

uint32_t WalletDbCommon::replaceCardByName(uint64_t parentId, const wchar_t* name, DDCardRec& card, bool mayEncrypt)
{
    return m_cards ? m_cards->replaceCardByName(parentId, name, card, mayEncrypt) : DBA_DATABASE_NOT_OPEN;
}

uint32_t WalletDbCommon::updateCard(uint64_t id, DDCardRec& card, bool mayEncrypt)
{
    return m_cards ? m_cards->updateCard(id, card, mayEncrypt) : DBA_DATABASE_NOT_OPEN;
}

uint32_t WalletDbCommon::findCardByName(const wchar_t* name, uint64_t parentId, uint32_t& position)
{
    // The 0 is only a defined starting value, not a sign that the card was found first; the result
    // decides.
    position = 0;
    return m_cards ? m_cards->findCardByName(name, parentId, position) : DBA_DATABASE_NOT_OPEN;
}

uint32_t WalletDbCommon::getCardViewByName(const wchar_t* name, uint64_t parentId, DDCardRec& card)
{
    return m_cards ? m_cards->getCardViewByName(name, parentId, card) : DBA_DATABASE_NOT_OPEN;
}

uint32_t WalletDbCommon::clearCategory(uint64_t categoryId, RemovedShortcutList* removed)
{
    return m_cards ? m_cards->clearCategory(categoryId, removed) : DBA_DATABASE_NOT_OPEN;
}

uint32_t WalletDbCommon::deleteCard(uint64_t id, bool deleteShortcuts, RemovedShortcutList* removed)
{
    return m_cards ? m_cards->deleteCard(id, deleteShortcuts, removed) : DBA_DATABASE_NOT_OPEN;
}

uint32_t WalletDbCommon::getCard(uint64_t id, DDCardRec& card)
{
    return m_cards ? m_cards->getCard(id, card) : DBA_DATABASE_NOT_OPEN;
}

// Without tables the name buffer is not written, not even with a terminator, so it must not be
// read as a string after an error.
uint32_t WalletDbCommon::suggestCardName(uint64_t categoryId, const wchar_t* baseName, uint64_t ownCardId,
                                         wchar_t* name, uint32_t size)
{
    return m_cards ? m_cards->suggestCardName(categoryId, baseName, ownCardId, name, size) : DBA_DATABASE_NOT_OPEN;
}

uint32_t WalletDbCommon::nextCardByName(uint64_t categoryId, const wchar_t* referenceName, DDCardRec& card,
                                        int direction)
{
    return m_cards ? m_cards->nextCardByName(categoryId, referenceName, card, direction) : DBA_DATABASE_NOT_OPEN;
}

// Takes UTF-16 text as its own type because wchar_t has 32 bits on some platforms and 16 on
// others, so such a string cannot simply be cast for nextCardByName.
uint32_t WalletDbCommon::nextCardByName16(uint64_t categoryId, const char16_t* referenceName, DDCardRec& card,
                                          int direction)
{
    return m_cards ? m_cards->nextCardByName16(categoryId, referenceName, card, direction) : DBA_DATABASE_NOT_OPEN;
}

uint32_t WalletDbCommon::nextCardAcrossCategories(uint64_t categoryId, const wchar_t* referenceName, DDCardRec& card,
                                                  int direction)
{
    return m_cards ? m_cards->nextCardAcrossCategories(categoryId, referenceName, card, direction)
                   : DBA_DATABASE_NOT_OPEN;
}

// Returns an index and not a result code, so the case without tables has to be 0 and cannot be
// reported as 15.
uint32_t WalletDbCommon::getCardIndex(const uint16_t* record) { return m_cards ? m_cards->getCardIndex(record) : 0; }

void WalletDbCommon::setCardFlag(uint8_t flag)
{
    if (m_cards)
        m_cards->setCardFlag(flag);
}

uint32_t WalletDbCommon::reencryptCards(const Cryptor& oldCryptor, const Cryptor& newCryptor,
                                        ProgressReporter* progress, bool fullEncryption, bool reencryptFiles)
{
    if (!m_cards)
        return DBA_DATABASE_NOT_OPEN;
    // Old comes before new, and both have the same type, so exchanging them would compile and read
    // the cards with the wrong key. If a transaction is open at depth 1, this one raises it to 2
    // and returns to 1 without committing; the outer end decides.
    return inTransaction(
        [&] { return m_cards->reencryptAll(oldCryptor, newCryptor, progress, fullEncryption, reencryptFiles); });
}

// False is also the answer without tables. Since the tables are made together, deleteFileSection
// then answers 15, so no section is removed because of it.
bool WalletDbCommon::isEmbeddedFileShared(uint32_t section, uint64_t ownCardId)
{
    return m_cards && m_cards->isEmbeddedFileShared(section, ownCardId);
}

uint32_t WalletDbCommon::forEachLoadedCard(DataRecordLister& lister)
{
    return m_cards ? m_cards->forEachLoadedCard(lister) : DBA_DATABASE_NOT_OPEN;
}

uint32_t WalletDbCommon::listRepeatedCardIds(RepeatedCardIdList& repeated)
{
    // Emptied first, so entries from an earlier call do not mix with the new list.
    repeated.clear();
    return m_cards ? m_cards->listRepeatedCardIds(repeated) : DBA_DATABASE_NOT_OPEN;
}

uint32_t WalletDbCommon::repairRepeatedCardIds()
{
    return m_cards ? m_cards->repairRepeatedCardIds() : DBA_DATABASE_NOT_OPEN;
}

// Embedded files.

uint32_t WalletDbCommon::readFileHeader(uint32_t section, uint32_t& dataLength, uint8_t* digest16)
{
    // Only the length is reset; the digest buffer keeps its old bytes when there are no tables.
    dataLength = 0;
    return m_files ? m_files->readHeader(section, dataLength, digest16) : DBA_DATABASE_NOT_OPEN;
}

uint32_t WalletDbCommon::readFile(uint32_t section, ByteBuffer& data)
{
    return m_files ? m_files->readFile(section, data) : DBA_DATABASE_NOT_OPEN;
}

// The section number is not reset here, so after a 15 it still holds the caller's value and must
// not be stored in a card.
uint32_t WalletDbCommon::storeFile(const uint8_t* data, uint32_t length, uint32_t& section)
{
    return m_files ? m_files->storeFile(data, length, section) : DBA_DATABASE_NOT_OPEN;
}

uint32_t WalletDbCommon::deleteFileSection(uint32_t section)
{
    return m_files ? m_files->deleteFileSection(section) : DBA_DATABASE_NOT_OPEN;
}

uint32_t WalletDbCommon::RemoveUnusedFileSections(bool& anyRemoved)
{
    // Starts as false, so a caller that commits only after a removal does nothing when no wallet
    // is open.
    anyRemoved = false;
    return m_files ? m_files->RemoveUnusedFileSections(anyRemoved) : DBA_DATABASE_NOT_OPEN;
}

uint32_t WalletDbCommon::findFileSection(uint32_t dataSize, const uint8_t* digest16, uint32_t& section)
{
    // Starts at 0xFFFF and not at 0 like the ids above, so a comparison with 0 does not detect the
    // case without tables.
    section = 0xFFFF;
    return m_files ? m_files->findFileSection(dataSize, digest16, section) : DBA_DATABASE_NOT_OPEN;
}

// Settings.

uint32_t WalletDbCommon::getInactivityTimeout() { return m_settings ? m_settings->getInactivityTimeout() : 0; }

uint32_t WalletDbCommon::setInactivityTimeout(uint32_t seconds)
{
    return m_settings ? m_settings->setInactivityTimeout(seconds) : DBA_DATABASE_NOT_OPEN;
}

bool WalletDbCommon::getLockAfterFailures() { return m_settings && m_settings->getLockAfterFailures(); }

uint32_t WalletDbCommon::setLockAfterFailures(bool on)
{
    // A 15 from a setter stops copySettingsTo, because copyFailed lets only
    // DBW_FUNCTION_NOT_SUPPORTED pass.
    return m_settings ? m_settings->setLockAfterFailures(on) : DBA_DATABASE_NOT_OPEN;
}

uint16_t WalletDbCommon::getRetryCount() { return m_settings ? m_settings->getRetryCount() : 0; }

// The count has 16 bits: a caller's 65536 would arrive as 0, so check the range before narrowing.
uint32_t WalletDbCommon::setRetryCount(uint16_t count)
{
    return m_settings ? m_settings->setRetryCount(count) : DBA_DATABASE_NOT_OPEN;
}

// The value is in seconds, so the case without tables must be 0; a 15 would be read as a lock-out
// of fifteen seconds.
uint32_t WalletDbCommon::getLockoutDuration() { return m_settings ? m_settings->getLockoutDuration() : 0; }

uint32_t WalletDbCommon::setLockoutDuration(uint32_t seconds)
{
    return m_settings ? m_settings->setLockoutDuration(seconds) : DBA_DATABASE_NOT_OPEN;
}

uint8_t WalletDbCommon::getShowNoPasswordReminder() { return m_settings ? m_settings->getShowNoPasswordReminder() : 0; }

// The setting is a whole byte and not a bool, so copySettingsTo can pass on what the getter
// returned without reducing it to 0 or 1.
uint32_t WalletDbCommon::setShowNoPasswordReminder(uint8_t show)
{
    return m_settings ? m_settings->setShowNoPasswordReminder(show) : DBA_DATABASE_NOT_OPEN;
}

bool WalletDbCommon::getCloseOnTimeout() { return m_settings && m_settings->getCloseOnTimeout(); }

uint32_t WalletDbCommon::setCloseOnTimeout(bool on)
{
    return m_settings ? m_settings->setCloseOnTimeout(on) : DBA_DATABASE_NOT_OPEN;
}

// Leaves the options untouched without tables and reports nothing, so the caller must set a
// default first.
void WalletDbCommon::getCardDisplayOptions(uint16_t* options)
{
    if (m_settings)
        m_settings->getCardDisplayOptions(options);
}

// Takes a pointer like the getter, so null is not caught here and goes on to the settings table.
uint32_t WalletDbCommon::setCardDisplayOptions(const uint16_t* options)
{
    return m_settings ? m_settings->setCardDisplayOptions(options) : DBA_DATABASE_NOT_OPEN;
}

} // namespace DBWallet
