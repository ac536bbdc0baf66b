#pragma once
#include "base/ByteBuffer.h"
#include "walletdb/WalletDatabase.h"

#include <cstdint>

namespace DBWallet {

class Cryptor;
class CryptorEx;
class ProgressReporter;
class SettingsRecord;

// The password and keys of one open wallet: checks the password at unlock, keeps the password
// and the keyed data cryptor while the wallet is open, changes the password (re-encrypting the
// cards), switches no-password mode, changes the encryption type, keeps the hint and the time
// the password was set. One class per group of format versions; the database forwards its
// password and key operations to it. Results are the codes of ResultCodes.h.
class EncryptionData {
public:
    EncryptionData() = default;
    EncryptionData(const EncryptionData&) = delete;
    EncryptionData& operator=(const EncryptionData&) = delete;
    virtual ~EncryptionData() = default;

    // Fills the encryption fields of the settings record of a file being created.
    [[nodiscard]] virtual uint32_t initNewWallet(SettingsRecord& settings) = 0;
    // Takes the settings record of a file being opened.
    [[nodiscard]] virtual uint32_t applySettings(const SettingsRecord& settings) = 0;
    [[nodiscard]] virtual uint32_t getKeyIdentity(WalletDatabase::KeyIdentity& identity) = 0;
    // 49 for a wrong password; nothing changes then.
    [[nodiscard]] virtual uint32_t providePassword(const wchar_t* password) = 0;
    [[nodiscard]] virtual uint32_t provideCryptor(const Cryptor& cryptor) = 0;
    [[nodiscard]] virtual uint32_t matchesPasswordHash(const uint8_t* hash16, bool& matches) = 0;
    virtual bool isUnlocked() const = 0;
    virtual void setUnlocked(bool unlocked) = 0;
    virtual bool isNoPassword() = 0;
    [[nodiscard]] virtual uint32_t lock() = 0;
    [[nodiscard]] virtual uint32_t changePassword(const wchar_t* password, ProgressReporter* progress, bool newKey) = 0;
    [[nodiscard]] virtual uint32_t setNoPassword(ProgressReporter* progress) = 0;
    [[nodiscard]] virtual uint32_t setPasswordHint(const wchar_t* hint) = 0;
    [[nodiscard]] virtual uint32_t getPasswordHint(wchar_t* buffer, uint32_t size) = 0;
    [[nodiscard]] virtual uint32_t getPasswordTime(uint32_t& seconds) = 0;
    [[nodiscard]] virtual uint32_t setPasswordTime(uint32_t seconds) = 0;
    [[nodiscard]] virtual uint32_t changeEncryptionType(uint32_t type, bool fullEncryption, bool force,
                                                        bool reencryptFiles) = 0;
    [[nodiscard]] virtual uint32_t replaceDataKey(uint64_t keyId, const uint8_t* key32, ProgressReporter* progress) = 0;
    // 1: the data key is made from the password; 2: a random data key wrapped in key records.
    [[nodiscard]] virtual uint32_t getKeyType() = 0;
    [[nodiscard]] virtual uint32_t getKeyRecordWords(const uint16_t*& words, uint32_t& wordCount) = 0;
    [[nodiscard]] virtual uint32_t setKeyRecordWords(const uint16_t* words, uint32_t wordCount) = 0;
    [[nodiscard]] virtual uint32_t adoptKeyRecords(const uint16_t* words, uint32_t wordCount) = 0;
    [[nodiscard]] virtual uint32_t getDataKeyRecordId(uint64_t& id) = 0;
    [[nodiscard]] virtual uint32_t getVerifierRecordId(uint64_t& id) = 0;
    [[nodiscard]] virtual uint32_t getPasswordVerifier(uint32_t& keyType, uint32_t& iterations, ByteBuffer& salt,
                                                       ByteBuffer& iv, ByteBuffer& verifier) = 0;
    // The password given, empty when none.
    virtual const wchar_t* getPassword() const = 0;
    virtual CryptorEx* getCryptor() = 0;
    virtual void setCryptor(const Cryptor& cryptor) = 0;
    // Writes the password's hash into the record in memory.
    [[nodiscard]] virtual uint32_t storePasswordHash(const wchar_t* password, SettingsRecord& settings) = 0;
    virtual bool checkPassword(const wchar_t* password, const SettingsRecord& settings) = 0;

    // The file's changes were committed: the keys now in use are the file's.
    virtual void transactionCommitted() = 0;
    // The file went back to its last committed state: so do the keys and anything kept of it.
    virtual void transactionRolledBack() = 0;
};

} // namespace DBWallet
