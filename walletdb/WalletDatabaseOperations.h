// The operations of DBWallet::WalletDatabase, in slot order, written once. Every class of the
// family expands this list, so the interface, the null database's defaults and the forwarding of
// DBWallet::Wallet cannot drift apart.
//
// WALLET_DATABASE_OPERATION(result type, name, (parameters), (arguments), default) where the
// default is what DBWallet::WalletDbNull answers:
//   CODE     its default result code
//   ZERO     0, false, a null pointer or a zero count
//   NOTHING  returns nothing
//   EMPTY    an empty wide text
//   NULLREF  a null counted reference
//
// Slots 2 and 3 (the destructors) are not listed. No include guard: the list is expanded once per
// definition of WALLET_DATABASE_OPERATION.

WALLET_DATABASE_OPERATION(uint32_t, create, (), (), CODE)
WALLET_DATABASE_OPERATION(uint32_t, open, (), (), CODE)
WALLET_DATABASE_OPERATION(uint32_t, close, (), (), ZERO)
WALLET_DATABASE_OPERATION(uint32_t, getSettings, (void* buffer, uint32_t length), (buffer, length), CODE)
WALLET_DATABASE_OPERATION(uint32_t, setSettings, (const void* buffer, uint32_t length), (buffer, length), CODE)
WALLET_DATABASE_OPERATION(uint32_t, getCommitCount, (), (), ZERO)
WALLET_DATABASE_OPERATION(void, setCommitCount, (uint32_t count), (count), NOTHING)
WALLET_DATABASE_OPERATION(uint32_t, getKeyInfo, (KeyIdentity & identity), (identity), CODE)
WALLET_DATABASE_OPERATION(uint32_t, commit, (), (), CODE)
WALLET_DATABASE_OPERATION(void, rollback, (), (), NOTHING)
WALLET_DATABASE_OPERATION(void, discardCaches, (), (), NOTHING)
WALLET_DATABASE_OPERATION(uint32_t, beginTransaction, (bool write), (write), CODE)
WALLET_DATABASE_OPERATION(uint32_t, endTransaction, (uint32_t result), (result), CODE)
WALLET_DATABASE_OPERATION(uint32_t, compact, (), (), CODE)
WALLET_DATABASE_OPERATION(uint32_t, providePassword, (const wchar_t* password), (password), CODE)
WALLET_DATABASE_OPERATION(uint32_t, getPasswordLockout, (bool& locked, uint32_t& limit), (locked, limit), CODE)
WALLET_DATABASE_OPERATION(uint32_t, setPasswordLockout, (bool on), (on), CODE)
WALLET_DATABASE_OPERATION(uint32_t, loadKey, (const Cryptor& cryptor), (cryptor), CODE)
WALLET_DATABASE_OPERATION(uint32_t, matchesPasswordHash, (const uint8_t* hash16, bool& matches), (hash16, matches),
                          CODE)
WALLET_DATABASE_OPERATION(bool, isUnlocked, (), (), ZERO)
WALLET_DATABASE_OPERATION(bool, isNoPasswordWallet, (), (), ZERO)
WALLET_DATABASE_OPERATION(uint32_t, lock, (), (), ZERO)
WALLET_DATABASE_OPERATION(uint32_t, setPassword, (const wchar_t* password), (password), CODE)
WALLET_DATABASE_OPERATION(uint32_t, setNoPassword, (), (), CODE)
WALLET_DATABASE_OPERATION(uint32_t, setPasswordHint, (const wchar_t* hint), (hint), CODE)
WALLET_DATABASE_OPERATION(uint32_t, getPasswordHint, (wchar_t * buffer, uint32_t size), (buffer, size), CODE)
WALLET_DATABASE_OPERATION(uint32_t, getPasswordSetTime, (uint32_t & seconds), (seconds), CODE)
WALLET_DATABASE_OPERATION(uint32_t, setPasswordSetTime, (uint32_t seconds), (seconds), CODE)
WALLET_DATABASE_OPERATION(uint32_t, setEncryptionType,
                          (uint32_t type, bool force, ProgressReporter* progress, bool fullEncryption,
                           bool reencryptFiles),
                          (type, force, progress, fullEncryption, reencryptFiles), CODE)
WALLET_DATABASE_OPERATION(uint32_t, reencrypt, (uint64_t keyId, const uint8_t* key32, ProgressReporter* progress),
                          (keyId, key32, progress), CODE)
WALLET_DATABASE_OPERATION(bool, hasCards, (), (), ZERO)
WALLET_DATABASE_OPERATION(uint32_t, getEncryptionKeyType, (), (), ZERO)
WALLET_DATABASE_OPERATION(uint32_t, getKeyRing, (const uint16_t*& words, uint32_t& wordCount), (words, wordCount), CODE)
WALLET_DATABASE_OPERATION(uint32_t, replaceKeyRing, (const uint16_t* words, uint32_t wordCount), (words, wordCount),
                          CODE)
WALLET_DATABASE_OPERATION(uint32_t, mergeKeyRing, (const uint16_t* words, uint32_t wordCount), (words, wordCount), CODE)
WALLET_DATABASE_OPERATION(uint32_t, getKeyId, (uint64_t & id), (id), CODE)
WALLET_DATABASE_OPERATION(uint32_t, getPasswordKeyId, (uint64_t & id), (id), CODE)
WALLET_DATABASE_OPERATION(uint32_t, exportKeyRecords,
                          (uint32_t & keyType, uint32_t& iterations, ByteBuffer& salt, ByteBuffer& iv,
                           ByteBuffer& verifier),
                          (keyType, iterations, salt, iv, verifier), CODE)
WALLET_DATABASE_OPERATION(const wchar_t*, getPassword, (), (), EMPTY)
WALLET_DATABASE_OPERATION(uint32_t, forEachCard, (DDCardRecLister & lister, bool decrypt), (lister, decrypt), CODE)
WALLET_DATABASE_OPERATION(uint32_t, loadCategories, (), (), CODE)
WALLET_DATABASE_OPERATION(uint32_t, saveCategories, (), (), CODE)
WALLET_DATABASE_OPERATION(void, unloadCategories, (), (), NOTHING)
WALLET_DATABASE_OPERATION(uint32_t, getCategoryCount, (uint32_t & count), (count), CODE)
WALLET_DATABASE_OPERATION(uint32_t, getCardCount, (uint64_t & count), (count), CODE)
WALLET_DATABASE_OPERATION(uint32_t, renameCard, (uint64_t parentId, const wchar_t* oldName, const wchar_t* newName),
                          (parentId, oldName, newName), CODE)
WALLET_DATABASE_OPERATION(uint32_t, renameCategory, (uint64_t id, const wchar_t* newName), (id, newName), CODE)
WALLET_DATABASE_OPERATION(uint32_t, getCategory, (uint64_t id, Category*& category), (id, category), CODE)
WALLET_DATABASE_OPERATION(uint32_t, findCategory, (const wchar_t* name, Category*& category), (name, category), CODE)
WALLET_DATABASE_OPERATION(uint32_t, appendCategory, (Category * category), (category), CODE)
WALLET_DATABASE_OPERATION(uint32_t, moveCard, (uint64_t oldParentId, const wchar_t* name, uint64_t newParentId),
                          (oldParentId, name, newParentId), CODE)
WALLET_DATABASE_OPERATION(uint32_t, addCategory, (const Category& category), (category), CODE)
WALLET_DATABASE_OPERATION(uint32_t, updateCategory, (uint64_t id, const Category& category), (id, category), CODE)
WALLET_DATABASE_OPERATION(uint32_t, deleteCategory, (uint64_t id), (id), CODE)
WALLET_DATABASE_OPERATION(uint32_t, moveCategory, (uint64_t id, uint64_t newParentId), (id, newParentId), CODE)
WALLET_DATABASE_OPERATION(CategoryList*, getCategoryTree, (), (), ZERO)
WALLET_DATABASE_OPERATION(void, unloadCards, (), (), NOTHING)
WALLET_DATABASE_OPERATION(uint32_t, addCard, (DDCardRec & card, bool encrypt), (card, encrypt), CODE)
WALLET_DATABASE_OPERATION(uint32_t, getCardByName,
                          (uint64_t parentId, const wchar_t* name, DDCardRec& card, bool decrypt),
                          (parentId, name, card, decrypt), CODE)
WALLET_DATABASE_OPERATION(uint32_t, doesCardExist, (uint64_t id, bool& exists), (id, exists), CODE)
WALLET_DATABASE_OPERATION(uint32_t, replaceCardByName,
                          (uint64_t parentId, const wchar_t* name, DDCardRec& card, bool mayEncrypt),
                          (parentId, name, card, mayEncrypt), CODE)
WALLET_DATABASE_OPERATION(uint32_t, updateCard, (uint64_t id, DDCardRec& card, bool mayEncrypt), (id, card, mayEncrypt),
                          CODE)
WALLET_DATABASE_OPERATION(uint32_t, findCardByName, (const wchar_t* name, uint64_t parentId, uint32_t& position),
                          (name, parentId, position), CODE)
WALLET_DATABASE_OPERATION(uint32_t, getCardViewByName, (const wchar_t* name, uint64_t parentId, DDCardRec& card),
                          (name, parentId, card), CODE)
WALLET_DATABASE_OPERATION(uint32_t, clearCategory, (uint64_t categoryId, RemovedShortcutList* removed),
                          (categoryId, removed), CODE)
WALLET_DATABASE_OPERATION(uint32_t, deleteCard, (uint64_t id, bool deleteShortcuts, RemovedShortcutList* removed),
                          (id, deleteShortcuts, removed), CODE)
WALLET_DATABASE_OPERATION(uint32_t, getCard, (uint64_t id, DDCardRec& card), (id, card), CODE)
WALLET_DATABASE_OPERATION(uint32_t, suggestCardName,
                          (uint64_t categoryId, const wchar_t* baseName, uint64_t ownCardId, wchar_t* name,
                           uint32_t size),
                          (categoryId, baseName, ownCardId, name, size), CODE)
WALLET_DATABASE_OPERATION(uint32_t, nextCardByName,
                          (uint64_t categoryId, const wchar_t* referenceName, DDCardRec& card, int direction),
                          (categoryId, referenceName, card, direction), CODE)
WALLET_DATABASE_OPERATION(uint32_t, nextCardByName16,
                          (uint64_t categoryId, const char16_t* referenceName, DDCardRec& card, int direction),
                          (categoryId, referenceName, card, direction), CODE)
WALLET_DATABASE_OPERATION(uint32_t, nextCardAcrossCategories,
                          (uint64_t categoryId, const wchar_t* referenceName, DDCardRec& card, int direction),
                          (categoryId, referenceName, card, direction), CODE)
WALLET_DATABASE_OPERATION(uint32_t, neighbourCategoryByName, (uint64_t referenceId, uint64_t& id, int direction),
                          (referenceId, id, direction), CODE)
WALLET_DATABASE_OPERATION(std::unique_ptr<IdList>, getSubtreeIds, (uint64_t categoryId), (categoryId), ZERO)
WALLET_DATABASE_OPERATION(uint32_t, getCardIndex, (const uint16_t* record), (record), CODE)
WALLET_DATABASE_OPERATION(uint32_t, readFileHeader, (uint32_t section, uint32_t& dataLength, uint8_t* digest16),
                          (section, dataLength, digest16), CODE)
WALLET_DATABASE_OPERATION(uint32_t, readFile, (uint32_t section, ByteBuffer& data), (section, data), CODE)
WALLET_DATABASE_OPERATION(uint32_t, storeFile, (const uint8_t* data, uint32_t length, uint32_t& section),
                          (data, length, section), CODE)
WALLET_DATABASE_OPERATION(uint32_t, deleteFileSection, (uint32_t section), (section), CODE)
WALLET_DATABASE_OPERATION(uint32_t, RemoveUnusedFileSections, (bool& anyRemoved), (anyRemoved), CODE)
WALLET_DATABASE_OPERATION(uint32_t, readSettingsSection, (void* buffer, uint32_t length), (buffer, length), CODE)
WALLET_DATABASE_OPERATION(uint32_t, writeSettingsSection, (const void* data, uint32_t length), (data, length), CODE)
WALLET_DATABASE_OPERATION(Cryptor*, getCryptor, (), (), ZERO)
WALLET_DATABASE_OPERATION(void, setCryptor, (const Cryptor& cryptor), (cryptor), NOTHING)
WALLET_DATABASE_OPERATION(uint32_t, getDatabaseVersion, (), (), ZERO)
WALLET_DATABASE_OPERATION(const wchar_t*, getFilePath, (), (), ZERO)
WALLET_DATABASE_OPERATION(uint64_t, getDateModified, (), (), ZERO)
WALLET_DATABASE_OPERATION(uint64_t, getDateCreated, (), (), ZERO)
WALLET_DATABASE_OPERATION(uint64_t, getDateAccessed, (), (), ZERO)
WALLET_DATABASE_OPERATION(bool, getFileSize, (int64_t & size), (size), ZERO)
WALLET_DATABASE_OPERATION(DBAccess*, getBlockFile, (), (), ZERO)
WALLET_DATABASE_OPERATION(cpplib::TCRefPtr<cpplib::File>, getFile, (), (), NULLREF)
WALLET_DATABASE_OPERATION(void, releaseCards, (), (), NOTHING)
WALLET_DATABASE_OPERATION(uint32_t, countFileSections, (uint32_t & count), (count), CODE)
WALLET_DATABASE_OPERATION(uint32_t, countAvailableSections, (uint32_t & count), (count), CODE)
WALLET_DATABASE_OPERATION(uint32_t, countUsedSections, (uint32_t & count), (count), CODE)
WALLET_DATABASE_OPERATION(uint32_t, deleteCategoryAndCards, (uint64_t id, RemovedShortcutList* removed), (id, removed),
                          CODE)
WALLET_DATABASE_OPERATION(void, getTopLevelExpandable, (uint8_t * flags), (flags), NOTHING)
WALLET_DATABASE_OPERATION(uint32_t, getInactivityTimeout, (), (), ZERO)
WALLET_DATABASE_OPERATION(uint32_t, setInactivityTimeout, (uint32_t seconds), (seconds), CODE)
WALLET_DATABASE_OPERATION(bool, getLockAfterFailures, (), (), ZERO)
WALLET_DATABASE_OPERATION(uint32_t, setLockAfterFailures, (bool on), (on), CODE)
WALLET_DATABASE_OPERATION(uint16_t, getRetryCount, (), (), ZERO)
WALLET_DATABASE_OPERATION(uint32_t, setRetryCount, (uint16_t count), (count), CODE)
WALLET_DATABASE_OPERATION(uint32_t, getLockoutDuration, (), (), ZERO)
WALLET_DATABASE_OPERATION(uint32_t, setLockoutDuration, (uint32_t seconds), (seconds), CODE)
WALLET_DATABASE_OPERATION(uint8_t, getShowNoPasswordReminder, (), (), ZERO)
WALLET_DATABASE_OPERATION(uint32_t, setShowNoPasswordReminder, (uint8_t show), (show), CODE)
WALLET_DATABASE_OPERATION(bool, getCloseOnTimeout, (), (), ZERO)
WALLET_DATABASE_OPERATION(uint32_t, setCloseOnTimeout, (bool on), (on), CODE)
WALLET_DATABASE_OPERATION(void, getCardDisplayOptions, (uint16_t * options), (options), NOTHING)
WALLET_DATABASE_OPERATION(uint32_t, setCardDisplayOptions, (const uint16_t* options), (options), CODE)
WALLET_DATABASE_OPERATION(uint32_t, writeCopy,
                          (const cpplib::TCRefPtr<cpplib::File>& target, const wchar_t* password, uint32_t version),
                          (target, password, version), CODE)
WALLET_DATABASE_OPERATION(uint32_t, validateCards, (InvalidCardList & invalidCards), (invalidCards), CODE)
WALLET_DATABASE_OPERATION(void, setCardFlag, (uint8_t flag), (flag), NOTHING)
WALLET_DATABASE_OPERATION(void, setSkipCloseMaintenance, (uint8_t skip), (skip), NOTHING)
WALLET_DATABASE_OPERATION(uint32_t, reencryptCards,
                          (const Cryptor& oldCryptor, const Cryptor& newCryptor, ProgressReporter* progress,
                           bool fullEncryption, bool reencryptFiles),
                          (oldCryptor, newCryptor, progress, fullEncryption, reencryptFiles), CODE)
WALLET_DATABASE_OPERATION(uint32_t, findFileSection, (uint32_t dataSize, const uint8_t* digest16, uint32_t& section),
                          (dataSize, digest16, section), CODE)
WALLET_DATABASE_OPERATION(bool, isEmbeddedFileShared, (uint32_t section, uint64_t ownCardId), (section, ownCardId),
                          ZERO)
WALLET_DATABASE_OPERATION(uint32_t, forEachLoadedCard, (DataRecordLister & lister), (lister), CODE)
