#pragma once
#include "base/CryptoSystem.h"
#include "base/TCRefPtr.h"
#include "walletdb/RecordSetTable.h"
#include "walletdb/versions/EncryptionData7.h"

#include <memory>

namespace DBWallet {

class DDKeyRecord;

// The encryption data of format 13: the cards are encrypted with a random 32-byte data key
// (key type 2), stored only wrapped under a key derived from the password with PBKDF2. Three
// key records in a section of their own carry the verifier (kind 1), the salt and iteration
// count (kind 2) and the wrapped data key (kind 3). A new password key gets a count timed on this
// machine; a file is always read with the count it holds. A change of password rewrites only the
// key records; the cards are re-encrypted only when the data key changes.
class EncryptionData13 : public EncryptionData7 {
public:
    static constexpr uint32_t SALT_SIZE = 32;

    EncryptionData13(WalletDatabase& database, DBAccess& file);

    [[nodiscard]] uint32_t initNewWallet(SettingsRecord& settings) override;
    [[nodiscard]] uint32_t applySettings(const SettingsRecord& settings) override;
    [[nodiscard]] uint32_t getKeyIdentity(WalletDatabase::KeyIdentity& identity) override;
    [[nodiscard]] uint32_t providePassword(const wchar_t* password) override;
    [[nodiscard]] uint32_t matchesPasswordHash(const uint8_t* hash16, bool& matches) override;
    [[nodiscard]] uint32_t lock() override;
    [[nodiscard]] uint32_t changePassword(const wchar_t* password, ProgressReporter* progress, bool newKey) override;
    [[nodiscard]] uint32_t setNoPassword(ProgressReporter* progress) override;
    [[nodiscard]] uint32_t replaceDataKey(uint64_t keyId, const uint8_t* key32, ProgressReporter* progress) override;
    [[nodiscard]] uint32_t getKeyType() override { return 2; }
    [[nodiscard]] uint32_t getKeyRecordWords(const uint16_t*& words, uint32_t& wordCount) override;
    [[nodiscard]] uint32_t setKeyRecordWords(const uint16_t* words, uint32_t wordCount) override;
    [[nodiscard]] uint32_t adoptKeyRecords(const uint16_t* words, uint32_t wordCount) override;
    [[nodiscard]] uint32_t getDataKeyRecordId(uint64_t& id) override;
    [[nodiscard]] uint32_t getVerifierRecordId(uint64_t& id) override;
    [[nodiscard]] uint32_t getPasswordVerifier(uint32_t& keyType, uint32_t& iterations, ByteBuffer& salt,
                                               ByteBuffer& iv, ByteBuffer& verifier) override;

    void transactionRolledBack() override;

    // The password key (32 bytes) and, when `verifier` is given, the 48-byte verifier of a
    // password under another copy's parameters. 56 when the derivation cannot run.
    [[nodiscard]] static uint32_t computePasswordVerifier(const wchar_t* password, uint32_t iterations,
                                                          const uint8_t* salt, uint32_t saltLength,
                                                          const uint8_t iv[16], uint8_t key[32], uint8_t* verifier);

protected:
    void rememberCommittedKeys() override;
    void restoreCommittedKeys() override;
    void forgetCommittedKeys() override;

private:
    // What the key records give for a password.
    struct UnwrappedKeys;

    [[nodiscard]] uint32_t makeKeyRecords(const wchar_t* password, const uint8_t dataKey[32], uint64_t& dataKeyId,
                                          SettingsRecord& settings, UnwrappedKeys& made);
    [[nodiscard]] uint32_t unwrapKeys(const wchar_t* password, UnwrappedKeys& keys);
    [[nodiscard]] uint32_t changePasswordWithKey(const wchar_t* password, bool newKey, ProgressReporter* progress);
    [[nodiscard]] uint32_t wrapDataKeyRecord(uint64_t keyId, const uint8_t key[32]);
    // Replaces the table's records of the given records' kinds by them and saves the table.
    [[nodiscard]] uint32_t replaceKinds(const DDKeyRecord* const* records, uint32_t count);
    [[nodiscard]] uint32_t reencryptTo(const uint8_t key[32], uint64_t keyId, ProgressReporter* progress);
    bool randomBytes(uint8_t* bytes, uint32_t count);

    cpplib::TCRefPtr<cpplib::CryptoSystem> m_crypto;
    RecordSetTable m_keyRecords;
    CryptorEx m_passwordKey;
    std::unique_ptr<CryptorEx> m_committedPasswordKey;
};

} // namespace DBWallet
