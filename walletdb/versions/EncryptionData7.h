#pragma once
#include "walletcrypto/CryptorEx.h"
#include "walletdb/KeptPassword.h"
#include "walletdb/versions/EncryptionData.h"

#include <memory>

namespace DBWallet {

class DBAccess;

// The encryption data of formats 7 to 12: the data key is made from the password (key type 1)
// and the settings record keeps the MD5 of the password. A change of password re-encrypts every
// card. Operations of the key records of format 13 answer 64.
class EncryptionData7 : public EncryptionData {
public:
    EncryptionData7(WalletDatabase& database, DBAccess& file);

    [[nodiscard]] uint32_t initNewWallet(SettingsRecord& settings) override;
    [[nodiscard]] uint32_t applySettings(const SettingsRecord& settings) override;
    [[nodiscard]] uint32_t getKeyIdentity(WalletDatabase::KeyIdentity& identity) override;
    [[nodiscard]] uint32_t providePassword(const wchar_t* password) override;
    [[nodiscard]] uint32_t provideCryptor(const Cryptor& cryptor) override;
    [[nodiscard]] uint32_t matchesPasswordHash(const uint8_t* hash16, bool& matches) override;
    bool isUnlocked() const override { return m_unlocked; }
    void setUnlocked(bool unlocked) override { m_unlocked = unlocked; }
    bool isNoPassword() override;
    [[nodiscard]] uint32_t lock() override;
    [[nodiscard]] uint32_t changePassword(const wchar_t* password, ProgressReporter* progress, bool newKey) override;
    [[nodiscard]] uint32_t setNoPassword(ProgressReporter* progress) override;
    [[nodiscard]] uint32_t setPasswordHint(const wchar_t* hint) override;
    [[nodiscard]] uint32_t getPasswordHint(wchar_t* buffer, uint32_t size) override;
    [[nodiscard]] uint32_t getPasswordTime(uint32_t& seconds) override;
    [[nodiscard]] uint32_t setPasswordTime(uint32_t seconds) override;
    [[nodiscard]] uint32_t changeEncryptionType(uint32_t type, bool fullEncryption, bool force,
                                                bool reencryptFiles) override;
    [[nodiscard]] uint32_t replaceDataKey(uint64_t keyId, const uint8_t* key32, ProgressReporter* progress) override;
    [[nodiscard]] uint32_t getKeyType() override { return 1; }
    [[nodiscard]] uint32_t getKeyRecordWords(const uint16_t*& words, uint32_t& wordCount) override;
    [[nodiscard]] uint32_t setKeyRecordWords(const uint16_t* words, uint32_t wordCount) override;
    [[nodiscard]] uint32_t adoptKeyRecords(const uint16_t* words, uint32_t wordCount) override;
    [[nodiscard]] uint32_t getDataKeyRecordId(uint64_t& id) override;
    [[nodiscard]] uint32_t getVerifierRecordId(uint64_t& id) override;
    [[nodiscard]] uint32_t getPasswordVerifier(uint32_t& keyType, uint32_t& iterations, ByteBuffer& salt,
                                               ByteBuffer& iv, ByteBuffer& verifier) override;
    const wchar_t* getPassword() const override { return m_password.c_str(); }
    CryptorEx* getCryptor() override { return &m_cryptor; }
    void setCryptor(const Cryptor& cryptor) override;
    [[nodiscard]] uint32_t storePasswordHash(const wchar_t* password, SettingsRecord& settings) override;
    bool checkPassword(const wchar_t* password, const SettingsRecord& settings) override;

    void transactionCommitted() override;
    void transactionRolledBack() override;

    // The encryption type of the card data: the word at 82 when flag 0x0200 is set, else the word
    // at 80. 55 when it is newer than this program knows.
    [[nodiscard]] static uint32_t encryptionTypeOf(const SettingsRecord& settings, uint32_t& type);

protected:
    WalletDatabase& database() const { return m_database; }
    DBAccess& blockFile() const { return m_file; }
    CryptorEx& dataCryptor() { return m_cryptor; }
    void keepPassword(const wchar_t* password) { m_password.assign(password); }
    // Dates a new password: the platform's clock (seconds since 1970, UTC), but always after the
    // time of the password it replaces, which may have come from a computer whose clock runs ahead;
    // a sync keeps the password with the later time.
    void stampPasswordTime(SettingsRecord& settings) const;

    // The password hash of the format's settings record.
    virtual void hashPassword(const wchar_t* password, uint8_t hash[16]) const;

    // Before the first key change since the last commit: keeps the keys the file's committed
    // state goes with, so that a roll back can return to them.
    virtual void rememberCommittedKeys();
    virtual void restoreCommittedKeys();
    virtual void forgetCommittedKeys();
    bool hasCommittedKeys() const { return m_committed != nullptr; }

private:
    struct CommittedKeys {
        CryptorEx cryptor;
        KeptPassword password;
        bool unlocked = false;
    };

    WalletDatabase& m_database;
    DBAccess& m_file;
    CryptorEx m_cryptor;
    KeptPassword m_password;
    bool m_unlocked = false;
    std::unique_ptr<CommittedKeys> m_committed;
};

// Copies a cryptor's key state; every cryptor the engine makes is a CryptorEx. False (and the
// target's key cleared) for any other.
bool copyKeyState(CryptorEx& target, const Cryptor& source);

} // namespace DBWallet
