/*
 * Keeps the key state in memory (cryptor, password, unlocked flag) in step with the password check
 * and encryption type in the settings record. Unlocking by password reads the record, tests type
 * and password, and then loads the cryptor. Changing the password or the type first snapshots the
 * keys, then re-encrypts the cards, and writes the changed record last. A commit drops the
 * snapshot, while a rollback copies it back, so that memory again fits the file's committed state.
 */
#include "walletdb/versions/EncryptionData7.h"

#include "base/PlatformFactory.h"
#include "base/SecureWipe.h"
#include "base/UnicodeConversions.h"
#include "walletcrypto/PasswordHash.h"
#include "walletdb/DefaultWalletPassword.h"
#include "walletdb/SettingsRecord.h"
#include "walletdb/blockfile/DBAccess.h"
#include "walletdb/blockfile/ResultCodes.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace DBWallet {

namespace {

constexpr uint32_t kHashSize = 16;

// A text stored in the record as 32-bit wide characters from `offset`, compared with the
// password. The text must end inside the record; one without its terminator matches nothing.
bool storedTextEquals(const SettingsRecord& settings, uint32_t offset, const wchar_t* password)
{
    // The record states its own length, so it is capped at the buffer size to keep the reads
    // inside. With offset 100 and end 110, the characters at 100 and 104 are compared; the one at
    // 108 would end at 112 and is not read.
    uint32_t end = settings.get16(SettingsRecord::LENGTH);
    if (end > SettingsRecord::SIZE)
        end = SettingsRecord::SIZE;
    const wchar_t* next = password ? password : L"";
    for (uint32_t at = offset; at + 4 <= end; at += 4, ++next) {
        const uint32_t stored = settings.get32(at);
        if (stored != uint32_t(*next))
            return false;
        // Tested after the comparison, so both texts end here together. A stored "ab" against
        // "abc" already failed above, as 0 differs from 'c', and the password is not read past its
        // terminator.
        if (stored == 0)
            return true;
    }
    return false;
}

} // namespace

bool copyKeyState(CryptorEx& target, const Cryptor& source)
{
    if (const auto* sourceEx = dynamic_cast<const CryptorEx*>(&source)) {
        target.copyFrom(*sourceEx);
        return true;
    }
    target.clearKey();
    return false;
}

EncryptionData7::EncryptionData7(WalletDatabase& database, DBAccess& file) : m_database(database), m_file(file) {}

uint32_t EncryptionData7::encryptionTypeOf(const SettingsRecord& settings, uint32_t& type)
{
    type = settings.hasFlag(SettingsRecord::FLAG_SECOND_ENCRYPTION_TYPE)
               ? settings.get16(SettingsRecord::SECOND_ENCRYPTION_TYPE)
               : settings.get16(SettingsRecord::ENCRYPTION_TYPE);
    // The type is filled in even when it is refused, so callers must test the result before using
    // it.
    return type > Cryptor::defaultEncryptionType() ? DBW_ENCRYPTION_TOO_GOOD : RESULT_OK;
}

void EncryptionData7::stampPasswordTime(SettingsRecord& settings) const
{
    cpplib::TCRefPtr<cpplib::TimeSystem> time = m_file.platform()->getTimeSystem();
    // Without a clock the time counts as 0, and the replaced time plus one is then used.
    const uint32_t now = time ? time->nowSeconds() : 0;
    const uint32_t replaced = settings.get32(SettingsRecord::PASSWORD_SET_TIME);
    // Stays at the maximum, because adding one would wrap to 0 and make the new password look the
    // oldest. Otherwise, with a replaced time of 1500, a clock at 1000 gives 1501 and a clock at
    // 2000 gives 2000.
    const uint32_t after = replaced == UINT32_MAX ? replaced : replaced + 1;
    settings.set32(SettingsRecord::PASSWORD_SET_TIME, std::max(now, after));
}

void EncryptionData7::hashPassword(const wchar_t* password, uint8_t hash[16]) const
{
    hashWalletPassword(password, hash);
}

uint32_t EncryptionData7::initNewWallet(SettingsRecord& settings)
{
    // The hash goes into the caller's record, which is not saved here. The unlocked flag and the
    // kept password stay as they are.
    if (uint32_t result = storePasswordHash(L"", settings))
        return result;
    m_cryptor.setPassword(L"");
    return RESULT_OK;
}

uint32_t EncryptionData7::applySettings(const SettingsRecord& settings)
{
    uint32_t type = 0;
    if (uint32_t result = encryptionTypeOf(settings, type))
        return result;
    m_cryptor.setEncryptionType(type);
    return RESULT_OK;
}

uint32_t EncryptionData7::getKeyIdentity(WalletDatabase::KeyIdentity& identity)
{
    SettingsRecord settings;
    if (uint32_t result = settings.read(m_file))
        return result;
    // The identity is 36 consecutive bytes of the record: 16 of password check, the 16 after them,
    // and a 32-bit word at offset 32.
    std::memcpy(identity.passwordHash, settings.bytes + SettingsRecord::PASSWORD_CHECK, kHashSize);
    std::memcpy(identity.following, settings.bytes + SettingsRecord::PASSWORD_CHECK + kHashSize, kHashSize);
    identity.word = settings.get32(SettingsRecord::PASSWORD_CHECK + 2 * kHashSize);
    return RESULT_OK;
}

uint32_t EncryptionData7::providePassword(const wchar_t* password)
{
    SettingsRecord settings;
    if (uint32_t result = settings.read(m_file))
        return result;
    uint32_t type = 0;
    if (uint32_t result = encryptionTypeOf(settings, type))
        return result;
    // Nothing in memory has changed up to here, so a wrong password leaves an already unlocked
    // wallet with its present keys. The type is tested first, so a file with too new a type
    // reports that whatever the password.
    if (!checkPassword(password, settings))
        return DBW_INCORRECT_PASSWORD;
    m_unlocked = true;
    m_password.assign(password);
    m_cryptor.setPassword(password);
    m_cryptor.setEncryptionType(type);
    return RESULT_OK;
}

uint32_t EncryptionData7::provideCryptor(const Cryptor& cryptor)
{
    // The key is taken as given and not compared with the file, so the caller must bring the right
    // one. The kept password is not updated, as none is known here.
    if (!copyKeyState(m_cryptor, cryptor))
        return DBW_ENCRYPTION_NOT_INITIALIZED;
    m_unlocked = true;
    return RESULT_OK;
}

// Unlike provideCryptor, this leaves the unlocked flag alone and does not report a cryptor of
// another class.
void EncryptionData7::setCryptor(const Cryptor& cryptor) { copyKeyState(m_cryptor, cryptor); }

uint32_t EncryptionData7::matchesPasswordHash(const uint8_t* hash16, bool& matches)
{
    matches = false;
    SettingsRecord settings;
    if (uint32_t result = settings.read(m_file))
        return result;
    // A null hash is not an error: it matches nothing and the result is still RESULT_OK.
    matches = hash16 && std::memcmp(hash16, settings.bytes + SettingsRecord::PASSWORD_CHECK, kHashSize) == 0;
    return RESULT_OK;
}

bool EncryptionData7::isNoPassword()
{
    SettingsRecord settings;
    // A record that cannot be read also gives false, so false does not prove that a password is
    // set.
    return settings.read(m_file) == RESULT_OK && settings.hasFlag(SettingsRecord::FLAG_NO_PASSWORD);
}

uint32_t EncryptionData7::lock()
{
    // The snapshot is dropped at the end along with the keys: a later rollback would otherwise
    // bring back the old keys and the unlocked flag.
    m_database.unloadCards();
    m_unlocked = false;
    m_password.clear();
    m_cryptor.resetKey();
    // Locked is safe whatever the file does next.
    forgetCommittedKeys();
    return RESULT_OK;
}

uint32_t EncryptionData7::changePassword(const wchar_t* password, ProgressReporter* progress, bool)
{
    if (!m_unlocked)
        return DBW_PASSWORD_NOT_GIVEN;
    // Must come before the cryptor gets its new key, or the snapshot would hold the new key
    // instead of the committed one.
    rememberCommittedKeys();
    // The cryptor is rekeyed in place, so this copy is what the cards are decrypted with, and what
    // a failure goes back to.
    CryptorEx oldKey(m_cryptor);
    m_cryptor.setPassword(password);

    // The record is read after the cards are saved: their save may set flags in it.
    SettingsRecord settings;
    uint32_t result = m_database.reencryptCards(oldKey, m_cryptor, progress, true, true);
    if (result == RESULT_OK)
        result = m_database.getSettings(settings.bytes, SettingsRecord::SIZE);
    if (result == RESULT_OK)
        result = storePasswordHash(password, settings);
    if (result == RESULT_OK) {
        settings.setFlag(SettingsRecord::FLAG_NO_PASSWORD, false);
        result = m_database.setSettings(settings.bytes, SettingsRecord::SIZE);
    }
    // The kept password and the flag are assigned after success, so the cryptor is all that needs
    // putting back. The snapshot stays until the transaction ends.
    if (result != RESULT_OK) {
        m_cryptor.copyFrom(oldKey);
        return result;
    }
    m_unlocked = true;
    m_password.assign(password);
    return RESULT_OK;
}

uint32_t EncryptionData7::setNoPassword(ProgressReporter* progress)
{
    // Must run first, since changePassword clears the no-password flag. The record is then read
    // afresh, because the change has stored a new hash and time in it.
    if (uint32_t result = changePassword(defaultWalletPassword(), progress, false))
        return result;
    SettingsRecord settings;
    if (uint32_t result = m_database.getSettings(settings.bytes, SettingsRecord::SIZE))
        return result;
    settings.setFlag(SettingsRecord::FLAG_NO_PASSWORD, true);
    if (uint32_t result = m_database.setSettings(settings.bytes, SettingsRecord::SIZE))
        return result;
    return setPasswordHint(L"");
}

uint32_t EncryptionData7::setPasswordHint(const wchar_t* hint)
{
    SettingsRecord settings;
    if (uint32_t result = m_database.getSettings(settings.bytes, SettingsRecord::SIZE))
        return result;
    char16_t units[SettingsRecord::PASSWORD_HINT_UNITS] = {};
    wideToUtf16(units, int(SettingsRecord::PASSWORD_HINT_UNITS), hint ? hint : L"");
    // Every unit of the field is written, so nothing of a longer earlier hint remains behind a
    // shorter one.
    for (uint32_t i = 0; i < SettingsRecord::PASSWORD_HINT_UNITS; ++i)
        settings.set16(SettingsRecord::PASSWORD_HINT + 2 * i, uint16_t(units[i]));
    return m_database.setSettings(settings.bytes, SettingsRecord::SIZE);
}

uint32_t EncryptionData7::getPasswordHint(wchar_t* buffer, uint32_t size)
{
    SettingsRecord settings;
    if (uint32_t result = m_database.getSettings(settings.bytes, SettingsRecord::SIZE))
        return result;
    if (!buffer || size == 0)
        return RESULT_OK;
    // One unit more than the field holds, left at zero: a hint that fills the whole field has no
    // terminator of its own, and the conversion is given no length.
    char16_t units[SettingsRecord::PASSWORD_HINT_UNITS + 1] = {};
    for (uint32_t i = 0; i < SettingsRecord::PASSWORD_HINT_UNITS; ++i)
        units[i] = char16_t(settings.get16(SettingsRecord::PASSWORD_HINT + 2 * i));
    buffer[0] = L'\0';
    convertUtf16ToWide(units, -1, buffer, int(size), nullptr);
    return RESULT_OK;
}

uint32_t EncryptionData7::getPasswordTime(uint32_t& seconds)
{
    seconds = 0;
    SettingsRecord settings;
    if (uint32_t result = m_database.getSettings(settings.bytes, SettingsRecord::SIZE))
        return result;
    seconds = settings.get32(SettingsRecord::PASSWORD_SET_TIME);
    return RESULT_OK;
}

uint32_t EncryptionData7::setPasswordTime(uint32_t seconds)
{
    SettingsRecord settings;
    if (uint32_t result = m_database.getSettings(settings.bytes, SettingsRecord::SIZE))
        return result;
    // Stored exactly as given, even if earlier than the present time; the rule of
    // stampPasswordTime does not apply here.
    settings.set32(SettingsRecord::PASSWORD_SET_TIME, seconds);
    return m_database.setSettings(settings.bytes, SettingsRecord::SIZE);
}

uint32_t EncryptionData7::changeEncryptionType(uint32_t type, bool fullEncryption, bool force, bool reencryptFiles)
{
    if (type > Cryptor::defaultEncryptionType())
        return DBW_ENCRYPTION_TOO_GOOD;
    // Re-encrypting needs the key, so a locked wallet may change its type only while it has no
    // cards.
    if (!m_unlocked && m_database.hasCards())
        return DBW_PASSWORD_NOT_GIVEN;
    SettingsRecord settings;
    if (uint32_t result = settings.read(m_file))
        return result;
    // The type the cards are in now, wherever the record keeps it.
    uint32_t current = 0;
    if (uint32_t result = encryptionTypeOf(settings, current))
        return result;
    if (current == type && !force)
        return RESULT_OK;

    rememberCommittedKeys();
    // The new type is set on a copy, so m_cryptor still decrypts the old cards and needs no
    // restoring on failure. It takes over the copy once the record is saved.
    CryptorEx changed(m_cryptor);
    changed.setEncryptionType(type);
    uint32_t result = m_database.reencryptCards(m_cryptor, changed, nullptr, fullEncryption, reencryptFiles);
    // Read again: the cards' save may have set flags in the record.
    if (result == RESULT_OK)
        result = m_database.getSettings(settings.bytes, SettingsRecord::SIZE);
    if (result == RESULT_OK) {
        // ENCRYPTION_TYPE keeps its old value; with the flag set, encryptionTypeOf reads the
        // second field instead.
        settings.setFlag(SettingsRecord::FLAG_SECOND_ENCRYPTION_TYPE, true);
        settings.set16(SettingsRecord::SECOND_ENCRYPTION_TYPE, uint16_t(type));
        result = m_database.setSettings(settings.bytes, SettingsRecord::SIZE);
    }
    if (result == RESULT_OK)
        m_cryptor.copyFrom(changed);
    return result;
}

uint32_t EncryptionData7::replaceDataKey(uint64_t, const uint8_t*, ProgressReporter*)
{
    return DBW_FUNCTION_NOT_SUPPORTED;
}

uint32_t EncryptionData7::getKeyRecordWords(const uint16_t*& words, uint32_t& wordCount)
{
    // The outputs are cleared even though the call is refused, so the caller is not left with a
    // stale pointer or count.
    words = nullptr;
    wordCount = 0;
    return DBW_FUNCTION_NOT_SUPPORTED;
}

uint32_t EncryptionData7::setKeyRecordWords(const uint16_t*, uint32_t) { return DBW_FUNCTION_NOT_SUPPORTED; }

uint32_t EncryptionData7::adoptKeyRecords(const uint16_t*, uint32_t) { return DBW_FUNCTION_NOT_SUPPORTED; }

uint32_t EncryptionData7::getDataKeyRecordId(uint64_t&) { return DBW_FUNCTION_NOT_SUPPORTED; }

uint32_t EncryptionData7::getVerifierRecordId(uint64_t&) { return DBW_FUNCTION_NOT_SUPPORTED; }

uint32_t EncryptionData7::getPasswordVerifier(uint32_t& keyType, uint32_t& iterations, ByteBuffer& salt, ByteBuffer& iv,
                                              ByteBuffer& verifier)
{
    SettingsRecord settings;
    if (uint32_t result = settings.read(m_file))
        return result;
    // This key type has no salt, initialization vector or iteration count, so these come back
    // empty or zero and the verifier is the 16-byte password hash.
    keyType = 1;
    iterations = 0;
    salt.clear();
    iv.clear();
    ByteBuffer::assign(verifier, ByteBuffer(settings.bytes + SettingsRecord::PASSWORD_CHECK, kHashSize));
    return RESULT_OK;
}

uint32_t EncryptionData7::storePasswordHash(const wchar_t* password, SettingsRecord& settings)
{
    hashPassword(password, settings.bytes + SettingsRecord::PASSWORD_CHECK);
    // Without this flag checkPassword would compare the hash bytes as stored text. The change is
    // made in the given record, and saving it is left to the caller.
    settings.setFlag(SettingsRecord::FLAG_PASSWORD_HASH, true);
    stampPasswordTime(settings);
    return RESULT_OK;
}

bool EncryptionData7::checkPassword(const wchar_t* password, const SettingsRecord& settings)
{
    if (!settings.hasFlag(SettingsRecord::FLAG_PASSWORD_HASH))
        return storedTextEquals(settings, SettingsRecord::PASSWORD_CHECK, password);
    uint8_t hash[kHashSize];
    hashPassword(password, hash);
    const bool equal = std::memcmp(hash, settings.bytes + SettingsRecord::PASSWORD_CHECK, kHashSize) == 0;
    // Wiped before returning so that the password's hash does not linger on the stack.
    cpplib::secureWipe(hash, sizeof hash);
    return equal;
}

void EncryptionData7::rememberCommittedKeys()
{
    // The first snapshot wins. If password A is committed and then changed to B and to C in one
    // transaction, the second call returns here and a rollback goes back to A.
    if (m_committed)
        return;
    m_committed = std::make_unique<CommittedKeys>();
    m_committed->cryptor.copyFrom(m_cryptor);
    m_committed->password = m_password;
    m_committed->unlocked = m_unlocked;
}

void EncryptionData7::restoreCommittedKeys()
{
    if (!m_committed)
        return;
    m_cryptor.copyFrom(m_committed->cryptor);
    m_password = m_committed->password;
    m_unlocked = m_committed->unlocked;
}

void EncryptionData7::forgetCommittedKeys() { m_committed.reset(); }

void EncryptionData7::transactionCommitted() { forgetCommittedKeys(); }

void EncryptionData7::transactionRolledBack()
{
    // Restoring must come first, as it does nothing once the snapshot is gone. With no key change
    // since the last commit there is no snapshot, and the keys stay as they are.
    restoreCommittedKeys();
    forgetCommittedKeys();
}

} // namespace DBWallet
