/*
 * Encrypts the cards with a random data key and protects that key with one made from the password.
 * Three linked key records in one section hold the password verifier, the salt with its iteration
 * count, and the wrapped data key. Unlocking derives the password key, checks it against the
 * verifier and unwraps the data key. A password change writes all three records anew but
 * re-encrypts cards only when the data key changes too. Keys in memory change after the file work
 * has succeeded, and the committed ones are remembered before it, for a rollback.
 */
#include "walletdb/versions/EncryptionData13.h"

#include "base/PlatformFactory.h"
#include "base/SecureWipe.h"
#include "walletcrypto/KeyWrapping.h"
#include "walletcrypto/PasswordKeyCost.h"
#include "walletcrypto/PasswordVerifier.h"
#include "walletdb/DDKeyRecord.h"
#include "walletdb/DefaultWalletPassword.h"
#include "walletdb/SettingsRecord.h"
#include "walletdb/UniqueId.h"
#include "walletdb/blockfile/DBAccess.h"
#include "walletdb/blockfile/ResultCodes.h"

#include <cstring>
#include <cwchar>
#include <functional>

namespace DBWallet {

namespace {

constexpr uint16_t kKinds = 3;
// Record-set sections keep 16-bit words: their unit size.
constexpr uint16_t kWordUnit = 2;

// Walks the records of a buffer; 50 at a broken length word.
uint32_t walkRecords(const RecordSetBuffer& buffer, const std::function<void(const uint16_t*)>& visit)
{
    const auto end = RecordSetBuffer::Iterator::end(buffer);
    for (auto it = RecordSetBuffer::Iterator::begin(buffer); it.differs(end); it.next()) {
        if (it.error())
            return it.error();
        visit(it.record());
    }
    return RESULT_OK;
}

// The first record of each kind 1 to 3 in a buffer.
struct KindRecords {
    // Indexed by kind, so entry 0 stays unused. Entries point at records of the walked buffer and
    // hold only while it is unchanged.
    const uint16_t* records[kKinds + 1] = {};

    uint32_t find(const RecordSetBuffer& buffer)
    {
        return walkRecords(buffer, [this](const uint16_t* record) {
            const uint16_t kind = DDKeyRecord(record).GetKind();
            if (kind >= 1 && kind <= kKinds && !records[kind])
                records[kind] = record;
        });
    }
    // 46 when one of the kinds is missing.
    uint32_t require(std::initializer_list<uint16_t> kinds) const
    {
        for (uint16_t kind : kinds)
            if (!records[kind])
                return DBW_RECORD_NOT_FOUND;
        return RESULT_OK;
    }
    DDKeyRecord view(uint16_t kind) const { return DDKeyRecord(records[kind]); }
};

// Loads the key records and finds the first of each kind.
uint32_t loadKindRecords(RecordSetTable& table, KindRecords& found)
{
    if (uint32_t result = table.load())
        return result;
    return found.find(table);
}

// The id of the first key record of a kind; 0 when there is none.
uint32_t keyRecordIdOfKind(RecordSetTable& table, uint16_t kind, uint64_t& id)
{
    id = 0;
    KindRecords found;
    if (uint32_t result = loadKindRecords(table, found))
        return result;
    if (uint32_t result = found.require({kind}))
        return result;
    id = found.view(kind).GetKeyRecordId();
    return RESULT_OK;
}

// The verifier and the password key must name each other.
bool verifierLinksHold(const KindRecords& found)
{
    // The record of this kind holds the password verifier, as makeKeyRecords builds it; the data
    // key itself is wrapped in the linked-key record.
    const DDKeyRecord verifier = found.view(DDKeyRecord::KIND_WRAPPED_DATA_KEY);
    const DDKeyRecord passwordKey = found.view(DDKeyRecord::KIND_PASSWORD_KEY);
    return verifier.GetWrappedKeyLinkId() == passwordKey.GetKeyRecordId() &&
           passwordKey.GetPasswordKeyLinkId() == verifier.GetKeyRecordId();
}

// The record id travels with the key: changePasswordWithKey and wrapDataKeyRecord get both back
// through getKey.
void keyCryptor(CryptorEx& cryptor, const uint8_t key[32], uint64_t keyRecordId, uint32_t type)
{
    // The identity of a random key is its first 16 bytes, with the next 4 as the word beside it.
    cryptor.setKey(key, key, keyRecordId);
    cryptor.setEncryptionType(type);
}

// Lowest byte first: 0x0102 gives 02 01 and six zero bytes.
void putLE64(uint8_t* bytes, uint64_t value)
{
    for (int i = 0; i < 8; ++i)
        bytes[i] = uint8_t(value >> (8 * i));
}

} // namespace

struct EncryptionData13::UnwrappedKeys {
    uint8_t passwordKey[32] = {};
    uint8_t dataKey[32] = {};
    uint64_t passwordKeyId = 0;
    uint64_t dataKeyId = 0;
    // Wipes on each way out, so early returns in the functions that hold one need no wiping of
    // their own for these keys.
    ~UnwrappedKeys()
    {
        cpplib::secureWipe(passwordKey, sizeof passwordKey);
        cpplib::secureWipe(dataKey, sizeof dataKey);
    }
};

EncryptionData13::EncryptionData13(WalletDatabase& database, DBAccess& file)
    : EncryptionData7(database, file), m_crypto(file.platform()->getCryptoSystem()), m_keyRecords(file, 0)
{}

uint32_t EncryptionData13::computePasswordVerifier(const wchar_t* password, uint32_t iterations, const uint8_t* salt,
                                                   uint32_t saltLength, const uint8_t iv[16], uint8_t key[32],
                                                   uint8_t* verifier)
{
    // The :: picks the free function; without it the member would call itself.
    return ::computePasswordVerifier(password, iterations, salt, saltLength, iv, key, verifier)
               ? RESULT_OK
               : DBW_ENCRYPTION_NOT_INITIALIZED;
}

bool EncryptionData13::randomBytes(uint8_t* bytes, uint32_t count)
{
    // Without a crypto system the answer is false, and callers give up with
    // DBW_ENCRYPTION_NOT_INITIALIZED.
    return m_crypto && m_crypto->getRandomBytes(bytes, int(count));
}

// Makes the section for the key records, names it in settings and attaches the table, all before
// makeKeyRecords stores into it. settings is changed only in memory here.
uint32_t EncryptionData13::initNewWallet(SettingsRecord& settings)
{
    uint32_t section = 0;
    if (uint32_t result = blockFile().createSection(section, RecordSetTable::SECTION_TYPE, 0))
        return result;
    settings.set16(SettingsRecord::KEY_RECORD_SECTION, uint16_t(section));
    if (uint32_t result = blockFile().setSectionInfo(section, kWordUnit))
        return result;
    m_keyRecords.attachSection(section);

    UnwrappedKeys made;
    uint8_t dataKey[kDataKeySize];
    if (!randomBytes(dataKey, kDataKeySize))
        return DBW_ENCRYPTION_NOT_INITIALIZED;
    // 0 asks makeKeyRecords for a new id, which it hands back for the cryptor.
    uint64_t dataKeyId = 0;
    uint32_t result = makeKeyRecords(L"", dataKey, dataKeyId, settings, made);
    if (result == RESULT_OK)
        keyCryptor(dataCryptor(), dataKey, dataKeyId, Cryptor::defaultEncryptionType());
    cpplib::secureWipe(dataKey, sizeof dataKey);
    return result;
}

uint32_t EncryptionData13::applySettings(const SettingsRecord& settings)
{
    m_keyRecords.attachSection(settings.get16(SettingsRecord::KEY_RECORD_SECTION));
    return EncryptionData7::applySettings(settings);
}

uint32_t EncryptionData13::getKeyIdentity(WalletDatabase::KeyIdentity& identity)
{
    identity = WalletDatabase::KeyIdentity();
    uint64_t id = 0;
    if (uint32_t result = getDataKeyRecordId(id))
        return result;
    // The field named passwordHash carries the data key record's id here, in its first 8 bytes.
    // The identity thus stays the same through a password change that keeps the data key.
    putLE64(identity.passwordHash, id);
    return RESULT_OK;
}

uint32_t EncryptionData13::providePassword(const wchar_t* password)
{
    SettingsRecord settings;
    if (uint32_t result = settings.read(blockFile()))
        return result;
    uint32_t type = 0;
    if (uint32_t result = encryptionTypeOf(settings, type))
        return result;
    // Type and keys are found before a cryptor is touched, so a wrong password leaves the state as
    // it was.
    UnwrappedKeys keys;
    if (uint32_t result = unwrapKeys(password, keys))
        return result;
    // The password key is kept beside the data key because replaceDataKey wraps a new data key
    // without asking for the password.
    keyCryptor(m_passwordKey, keys.passwordKey, keys.passwordKeyId, type);
    keyCryptor(dataCryptor(), keys.dataKey, keys.dataKeyId, type);
    setUnlocked(true);
    keepPassword(password);
    return RESULT_OK;
}

uint32_t EncryptionData13::matchesPasswordHash(const uint8_t*, bool& matches)
{
    matches = false;
    return DBW_FUNCTION_NOT_SUPPORTED;
}

uint32_t EncryptionData13::lock()
{
    const uint32_t result = EncryptionData7::lock();
    // Cleared whatever the base answered, so a failing lock still drops the password key.
    m_passwordKey.clearKey();
    return result;
}

uint32_t EncryptionData13::changePassword(const wchar_t* password, ProgressReporter* progress, bool newKey)
{
    SettingsRecord settings;
    if (uint32_t result = settings.read(blockFile()))
        return result;
    // Leaving no-password mode: the default password is no secret, so the data key must change.
    return changePasswordWithKey(password, newKey || settings.hasFlag(SettingsRecord::FLAG_NO_PASSWORD), progress);
}

uint32_t EncryptionData13::setNoPassword(ProgressReporter* progress)
{
    // newKey is true, so the cards are re-encrypted; the hint is emptied only after that has
    // worked.
    if (uint32_t result = changePasswordWithKey(defaultWalletPassword(), true, progress))
        return result;
    return setPasswordHint(L"");
}

// Makes new key records for password, with a new data key and re-encrypted cards when newKey is
// set. The order matters: the committed keys are remembered, records replaced, settings written
// and cards re-encrypted, and only then do the password key and the kept password switch. One
// result is carried through the steps, not returned early, so that the local data key is wiped on
// failure as well.
uint32_t EncryptionData13::changePasswordWithKey(const wchar_t* password, bool newKey, ProgressReporter* progress)
{
    if (!isUnlocked())
        return DBW_PASSWORD_NOT_GIVEN;
    // Keeping the data key means reading it back from the cryptor, so it must be there.
    if (!newKey && !dataCryptor().isKeySet())
        return DBW_PASSWORD_NOT_GIVEN;
    SettingsRecord settings;
    if (uint32_t result = settings.read(blockFile()))
        return result;
    uint32_t type = 0;
    if (uint32_t result = encryptionTypeOf(settings, type))
        return result;

    UnwrappedKeys made;
    uint8_t dataKey[kDataKeySize];
    uint64_t dataKeyId = 0;
    uint32_t result = RESULT_OK;
    if (newKey) {
        if (randomBytes(dataKey, kDataKeySize))
            dataKeyId = newUniqueId();
        else
            result = DBW_ENCRYPTION_NOT_INITIALIZED;
    } else {
        // The same key under the same id: the cards stay readable as they are.
        dataCryptor().getKey(dataKey, &dataKeyId);
    }
    if (result == RESULT_OK) {
        rememberCommittedKeys();
        result = makeKeyRecords(password, dataKey, dataKeyId, settings, made);
    }
    // makeKeyRecords set the flags and the password time in settings; they reach the file here.
    if (result == RESULT_OK)
        result = settings.write(blockFile());
    // Comes while the data cryptor still has the old key, which is needed to read the cards.
    if (result == RESULT_OK && newKey)
        result = reencryptTo(dataKey, dataKeyId, progress);
    cpplib::secureWipe(dataKey, sizeof dataKey);
    if (result != RESULT_OK)
        return result;
    keyCryptor(m_passwordKey, made.passwordKey, made.passwordKeyId, type);
    keepPassword(password);
    return RESULT_OK;
}

uint32_t EncryptionData13::replaceDataKey(uint64_t keyId, const uint8_t* key32, ProgressReporter* progress)
{
    // Being unlocked is not enough: the new data key is wrapped under the password key, which must
    // be in memory.
    if (!isUnlocked() || !m_passwordKey.isKeySet())
        return DBW_PASSWORD_NOT_GIVEN;
    if (!key32)
        return DBW_ENCRYPTION_NOT_INITIALIZED;
    rememberCommittedKeys();
    if (uint32_t result = wrapDataKeyRecord(keyId, key32))
        return result;
    return reencryptTo(key32, keyId, progress);
}

uint32_t EncryptionData13::reencryptTo(const uint8_t key[32], uint64_t keyId, ProgressReporter* progress)
{
    // Old and new cryptor are both needed while the cards are converted, so the new key goes into
    // a copy, which replaces the data cryptor only after success. The encryption type is carried
    // over.
    CryptorEx changed(dataCryptor());
    keyCryptor(changed, key, keyId, changed.getEncryptionType());
    if (uint32_t result = database().reencryptCards(dataCryptor(), changed, progress, true, true))
        return result;
    dataCryptor().copyFrom(changed);
    return RESULT_OK;
}

// Stores the three records that open the wallet with password and returns the keys in made.
// dataKeyId goes in and out: 0 gets a fresh id, another value is kept. settings changes only after
// the records are saved, and only in memory, so changePasswordWithKey writes it afterwards.
uint32_t EncryptionData13::makeKeyRecords(const wchar_t* password, const uint8_t dataKey[32], uint64_t& dataKeyId,
                                          SettingsRecord& settings, UnwrappedKeys& made)
{
    uint8_t salt[SALT_SIZE];
    uint8_t block[kVerifierBlockSize];
    uint8_t random[kWrapRandomSize];
    if (!randomBytes(salt, sizeof salt) || !randomBytes(block, sizeof block) || !randomBytes(random, sizeof random))
        return DBW_ENCRYPTION_NOT_INITIALIZED;
    // The no-password wallet's password is public: stretching it would only slow every open.
    const bool noPassword = std::wcscmp(password ? password : L"", defaultWalletPassword()) == 0;
    const uint32_t iterations = noPassword ? publicPasswordKeyIterations() : passwordKeyIterations();
    uint8_t verifier[kVerifierSize];
    if (uint32_t result =
            computePasswordVerifier(password, iterations, salt, sizeof salt, block, made.passwordKey, verifier))
        return result;
    uint8_t wrapped[kWrappedKeySize];
    if (!wrapDataKey(made.passwordKey, dataKey, random, wrapped))
        return DBW_ENCRYPTION_NOT_INITIALIZED;

    // The ids are drawn before the records are built because the verifier and password key records
    // name each other: with ids 7 and 8, record 7 links to 8 and record 8 to 7. The data key
    // record links to 8 as well.
    const uint64_t verifierId = newUniqueId();
    const uint64_t passwordKeyId = newUniqueId();
    if (dataKeyId == 0)
        dataKeyId = newUniqueId();
    DDKeyRecord verifierRecord;
    DDKeyRecord passwordKeyRecord;
    DDKeyRecord dataKeyRecord;
    const ByteBuffer blockBytes(block, sizeof block);
    uint32_t result = verifierRecord.InitWrappedKeyRecord(verifierId, passwordKeyId,
                                                          ByteBuffer(verifier, sizeof verifier), &blockBytes);
    if (result == RESULT_OK)
        result = passwordKeyRecord.InitPasswordKeyRecord(passwordKeyId, verifierId, ByteBuffer(salt, sizeof salt),
                                                         iterations);
    if (result == RESULT_OK)
        result = dataKeyRecord.InitLinkedKeyRecord(dataKeyId, passwordKeyId, ByteBuffer(wrapped, sizeof wrapped));
    if (result == RESULT_OK) {
        const DDKeyRecord* records[] = {&verifierRecord, &passwordKeyRecord, &dataKeyRecord};
        result = replaceKinds(records, kKinds);
    }
    if (result != RESULT_OK)
        return result;

    settings.setFlag(SettingsRecord::FLAG_PASSWORD_HASH, true);
    stampPasswordTime(settings);
    settings.setFlag(SettingsRecord::FLAG_NO_PASSWORD, noPassword);
    std::memcpy(made.dataKey, dataKey, kDataKeySize);
    made.passwordKeyId = passwordKeyId;
    made.dataKeyId = dataKeyId;
    return RESULT_OK;
}

// Goes from the password to the data key: find the records, verify, then unwrap. The ids are
// filled last, so in a fresh UnwrappedKeys they stay 0 unless the result is RESULT_OK.
uint32_t EncryptionData13::unwrapKeys(const wchar_t* password, UnwrappedKeys& keys)
{
    KindRecords found;
    if (uint32_t result = loadKindRecords(m_keyRecords, found))
        return result;
    if (uint32_t result = found.require({1, 2, 3}))
        return result;
    // Checked before any key derivation: records that do not belong together are no password's fault.
    if (!verifierLinksHold(found))
        return DBW_ENCRYPTION_NOT_INITIALIZED;

    const DDKeyRecord verifierRecord = found.view(DDKeyRecord::KIND_WRAPPED_DATA_KEY);
    const DDKeyRecord passwordKeyRecord = found.view(DDKeyRecord::KIND_PASSWORD_KEY);
    const DDKeyRecord dataKeyRecord = found.view(DDKeyRecord::KIND_LINKED_KEY);
    ByteBuffer salt, block, verifier, wrapped;
    passwordKeyRecord.GetSalt(salt);
    verifierRecord.GetKeyBlob2(block);
    verifierRecord.GetKeyBlob(verifier);
    dataKeyRecord.GetLinkedKeyBlob(wrapped);

    // The check also leaves the derived key in keys.passwordKey, so the derivation runs once. A
    // mismatch and a failed derivation get different codes, as only the first is about the
    // password.
    switch (checkPasswordVerifier(password, passwordKeyRecord.GetIterations(), salt.data(), salt.size(), block.data(),
                                  block.size(), verifier.data(), verifier.size(), keys.passwordKey)) {
    case VerifierCheck::Match: break;
    case VerifierCheck::Mismatch: return DBW_INCORRECT_PASSWORD;
    case VerifierCheck::CannotDerive: return DBW_ENCRYPTION_NOT_INITIALIZED;
    }
    // When the wrapped key does not open under the derived key, the caller sees the same code as
    // for a wrong password.
    if (!unwrapDataKey(keys.passwordKey, wrapped.data(), wrapped.size(), keys.dataKey))
        return DBW_INCORRECT_PASSWORD;
    keys.passwordKeyId = passwordKeyRecord.GetKeyRecordId();
    keys.dataKeyId = dataKeyRecord.GetKeyRecordId();
    return RESULT_OK;
}

// Replaces just the data key record, wrapped under the password key in memory. The verifier and
// password key records stay, so the same password keeps opening the wallet.
uint32_t EncryptionData13::wrapDataKeyRecord(uint64_t keyId, const uint8_t key[32])
{
    uint8_t passwordKey[kPasswordKeySize];
    uint64_t passwordKeyId = 0;
    m_passwordKey.getKey(passwordKey, &passwordKeyId);
    uint8_t random[kWrapRandomSize];
    uint8_t wrapped[kWrappedKeySize];
    // Kept as a flag so that passwordKey is wiped before either outcome returns.
    const bool ready = randomBytes(random, sizeof random) && wrapDataKey(passwordKey, key, random, wrapped);
    cpplib::secureWipe(passwordKey, sizeof passwordKey);
    if (!ready)
        return DBW_ENCRYPTION_NOT_INITIALIZED;
    DDKeyRecord dataKeyRecord;
    if (uint32_t result = dataKeyRecord.InitLinkedKeyRecord(keyId, passwordKeyId, ByteBuffer(wrapped, sizeof wrapped)))
        return result;
    const DDKeyRecord* records[] = {&dataKeyRecord};
    return replaceKinds(records, 1);
}

// Drops each stored record whose kind is among the given ones, keeps the rest in their order and
// appends the new. With stored kinds 1, 2, 3 and a new record of kind 3 the result is 1, 2, new 3.
// Duplicates of a replaced kind go too, so KindRecords, which takes the first of a kind, finds the
// new one.
uint32_t EncryptionData13::replaceKinds(const DDKeyRecord* const* records, uint32_t count)
{
    if (uint32_t result = m_keyRecords.load())
        return result;
    auto replaced = [&](uint16_t kind) {
        for (uint32_t i = 0; i < count; ++i)
            if (records[i]->GetKind() == kind)
                return true;
        return false;
    };
    // Built aside: the table is replaced only when the walk and the appends have succeeded.
    RecordSetBuffer rebuilt;
    uint32_t result = RESULT_OK;
    const uint32_t walked = walkRecords(m_keyRecords, [&](const uint16_t* record) {
        if (result == RESULT_OK && !replaced(DDKeyRecord(record).GetKind()))
            result = rebuilt.append(record);
    });
    if (walked != RESULT_OK)
        return walked;
    for (uint32_t i = 0; i < count && result == RESULT_OK; ++i)
        result = rebuilt.append(records[i]->GetRecord());
    if (result != RESULT_OK)
        return result;
    m_keyRecords.replaceRecords(rebuilt);
    return m_keyRecords.save();
}

uint32_t EncryptionData13::getKeyRecordWords(const uint16_t*& words, uint32_t& wordCount)
{
    words = nullptr;
    wordCount = 0;
    if (uint32_t result = m_keyRecords.load())
        return result;
    // These are the table's own words, not a copy made here, so use them before the records
    // change. The count is in 16-bit words, not bytes.
    words = m_keyRecords.words();
    wordCount = uint32_t(m_keyRecords.used());
    return RESULT_OK;
}

uint32_t EncryptionData13::setKeyRecordWords(const uint16_t* words, uint32_t wordCount)
{
    RecordSetBuffer given;
    if (uint32_t result = given.appendWords(words, wordCount))
        return result;
    m_keyRecords.replaceRecords(given);
    return m_keyRecords.save();
}

// Replaces the wallet's three records with offered ones made for the same data key. The tests run
// on the offered words before replaceKinds, so a refusal leaves the stored records as they are.
// Offered records of other kinds, or beyond the first of a kind, are ignored.
uint32_t EncryptionData13::adoptKeyRecords(const uint16_t* words, uint32_t wordCount)
{
    RecordSetBuffer offered;
    if (uint32_t result = offered.appendWords(words, wordCount))
        return result;
    KindRecords found;
    if (uint32_t result = found.find(offered))
        return result;
    if (uint32_t result = found.require({1, 2, 3}))
        return result;
    uint64_t ownDataKeyId = 0;
    if (uint32_t result = getDataKeyRecordId(ownDataKeyId))
        return result;
    const DDKeyRecord verifierRecord = found.view(DDKeyRecord::KIND_WRAPPED_DATA_KEY);
    const DDKeyRecord passwordKeyRecord = found.view(DDKeyRecord::KIND_PASSWORD_KEY);
    const DDKeyRecord dataKeyRecord = found.view(DDKeyRecord::KIND_LINKED_KEY);
    // Only copies that share the data key may exchange their records.
    if (dataKeyRecord.GetKeyRecordId() != ownDataKeyId)
        return DBW_RECORD_NOT_FOUND;
    // The three must belong together: verifier and password key name each other, and the data key
    // record names the password key.
    if (!verifierLinksHold(found) || dataKeyRecord.GetLinkedKeyLinkId() != passwordKeyRecord.GetKeyRecordId())
        return DBW_ENCRYPTION_NOT_INITIALIZED;
    const DDKeyRecord* records[] = {&verifierRecord, &passwordKeyRecord, &dataKeyRecord};
    return replaceKinds(records, kKinds);
}

uint32_t EncryptionData13::getDataKeyRecordId(uint64_t& id)
{
    return keyRecordIdOfKind(m_keyRecords, DDKeyRecord::KIND_LINKED_KEY, id);
}

uint32_t EncryptionData13::getVerifierRecordId(uint64_t& id)
{
    return keyRecordIdOfKind(m_keyRecords, DDKeyRecord::KIND_WRAPPED_DATA_KEY, id);
}

uint32_t EncryptionData13::getPasswordVerifier(uint32_t& keyType, uint32_t& iterations, ByteBuffer& salt,
                                               ByteBuffer& iv, ByteBuffer& verifier)
{
    KindRecords found;
    if (uint32_t result = loadKindRecords(m_keyRecords, found))
        return result;
    // The data key record is not asked for, as nothing here comes from it.
    if (uint32_t result = found.require({DDKeyRecord::KIND_WRAPPED_DATA_KEY, DDKeyRecord::KIND_PASSWORD_KEY}))
        return result;
    if (!verifierLinksHold(found))
        return DBW_ENCRYPTION_NOT_INITIALIZED;
    const DDKeyRecord verifierRecord = found.view(DDKeyRecord::KIND_WRAPPED_DATA_KEY);
    const DDKeyRecord passwordKeyRecord = found.view(DDKeyRecord::KIND_PASSWORD_KEY);
    keyType = getKeyType();
    iterations = passwordKeyRecord.GetIterations();
    passwordKeyRecord.GetSalt(salt);
    verifierRecord.GetKeyBlob2(iv);
    verifierRecord.GetKeyBlob(verifier);
    return RESULT_OK;
}

void EncryptionData13::rememberCommittedKeys()
{
    // A copy already held is not overwritten. Copying again at a second change in one transaction
    // would make a rollback return to the first change's key, not the committed one.
    if (!hasCommittedKeys())
        m_committedPasswordKey = std::make_unique<CryptorEx>(m_passwordKey);
    EncryptionData7::rememberCommittedKeys();
}

void EncryptionData13::restoreCommittedKeys()
{
    // Null when no key was remembered; the password key in use then stays.
    if (m_committedPasswordKey)
        m_passwordKey.copyFrom(*m_committedPasswordKey);
    EncryptionData7::restoreCommittedKeys();
}

void EncryptionData13::forgetCommittedKeys()
{
    m_committedPasswordKey.reset();
    EncryptionData7::forgetCommittedKeys();
}

void EncryptionData13::transactionRolledBack()
{
    EncryptionData7::transactionRolledBack();
    // The records in memory may be ones the file never kept.
    m_keyRecords.reset();
}

} // namespace DBWallet
