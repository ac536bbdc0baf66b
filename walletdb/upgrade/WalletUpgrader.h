#pragma once
#include "base/FileSystem.h"
#include "base/TCRefPtr.h"
#include "walletdb/KeptPassword.h"
#include "walletdb/VelmoList.h"
#include "walletdb/Wallet.h"

#include <cstdint>
#include <string>

namespace cpplib {
class PlatformFactory;
}

namespace DBWallet {

class DDCardRec;
class WalletDbCommon;

// Turns a wallet file of an older format version into one of a newer version (normally the
// current one) and puts the new file in the old one's place. The old file is opened through a
// wallet of its own; a new empty wallet of the target version is made beside it; settings,
// password, categories and every card (converted step by step from its version) are copied,
// with the embedded pictures and attachments; the new file is then renamed over the old one,
// so the old path always holds a complete wallet.
//
// Calling order: construct; open; when open answered 0 and the old file is neither a
// no-password wallet nor unlocked by a hook, providePassword until it answers 0; upgrade;
// getPassword to unlock the new file; destroy.
class WalletUpgrader {
public:
    using CardNameList = velmo::list<std::wstring>;

    // Without a platform the process platform serves; target version 0 is the current version.
    explicit WalletUpgrader(cpplib::PlatformFactory* platform = nullptr, uint32_t targetVersion = 0);
    virtual ~WalletUpgrader();
    WalletUpgrader(const WalletUpgrader&) = delete;
    WalletUpgrader& operator=(const WalletUpgrader&) = delete;

    // The folder path is accepted for callers that name one, but the new file is always made in
    // the old file's folder: only there can it replace the old file by a rename.
    [[nodiscard]] uint32_t open(const wchar_t* path, const wchar_t* folderPath);
    [[nodiscard]] uint32_t openSource(const cpplib::TCRefPtr<cpplib::File>& file,
                                      const cpplib::TCRefPtr<cpplib::Folder>& folder);
    // The old file's path.
    const wchar_t* getFilePath();
    // Checks the password against the old file (49 when wrong, counted against its attempt
    // limit; 63 once the lock-out is in force) and gives the new file the same password.
    [[nodiscard]] uint32_t providePassword(const wchar_t* password);
    // The old file's password-set time (settings offset 96).
    [[nodiscard]] uint32_t getPasswordSetTime();
    // Copies everything into the new file and replaces the old file with it. With a list, a card
    // whose own data cannot be converted is skipped and its name appended; without one its code
    // ends the upgrade. On any failure the old file is left as it was and the new one removed.
    [[nodiscard]] uint32_t upgrade(CardNameList* cardsUnableToUpgrade);
    // The password that unlocked the old file, for unlocking the new one; null when none was
    // given.
    const wchar_t* getPassword() const { return m_hasPassword ? m_password.c_str() : nullptr; }

protected:
    // Called after all data is copied, before the new file commits; non-zero aborts.
    [[nodiscard]] virtual uint32_t finishUpgrade();
    // Called after the old file opened; 0 means it was unlocked without the user's password.
    [[nodiscard]] virtual uint32_t unlockSourceWithoutPassword();
    // Whether the old file must be unlocked; only then are cards decrypted and embedded files
    // copied.
    virtual bool needsUnlockedSource();
    // Whether the new file is made with the file system's default creation attribute.
    virtual bool useFileSystemCreationAttribute();

    Wallet& source() { return m_source; }
    Wallet& target() { return m_target; }

private:
    // The old file: any stored version opens.
    class UpgradeSource : public Wallet {
    public:
        UpgradeSource(uint32_t targetVersion, cpplib::PlatformFactory* platform);
        // The open database, null while closed.
        WalletDbCommon* database();
    };
    class UpgradeRecordLister;

    [[nodiscard]] uint32_t createTarget(const cpplib::TCRefPtr<cpplib::File>& sourceFile);
    [[nodiscard]] uint32_t copySettings();
    [[nodiscard]] uint32_t keepCreationStamp();
    [[nodiscard]] uint32_t copyCategories();
    [[nodiscard]] uint32_t copyCards();
    // Closes both wallets and renames the new file over the old one.
    [[nodiscard]] uint32_t replaceSource();
    // Closes both wallets and deletes the new file.
    void discard();

    // The steps of one card, from the working copy of the stored record (decrypted when the old
    // file is unlocked) to the record added to the new file; 0 also for a card that is dropped.
    [[nodiscard]] uint32_t convertCard(const DDCardRec& working, uint32_t version, bool unlocked);
    // The category of the new file that takes a card of version 6 or older.
    [[nodiscard]] uint32_t parentForOldCard(const DDCardRec& card, uint64_t& parentId);
    [[nodiscard]] uint32_t moveEmbeddedFile(DDCardRec& card, int slot, uint32_t version, bool unlocked);

    UpgradeSource m_source;
    Wallet m_target;
    uint32_t m_targetVersion;
    cpplib::PlatformFactory* m_platform;
    cpplib::TCRefPtr<cpplib::FileSystem> m_files;
    bool m_lockoutTripped = false;
    int32_t m_failedAttempts = 0;
    KeptPassword m_password;
    bool m_hasPassword = false;
    cpplib::TCRefPtr<cpplib::File> m_sourceFile;
    cpplib::TCRefPtr<cpplib::File> m_targetFile;
    CardNameList* m_cardsUnableToUpgrade = nullptr;
};

} // namespace DBWallet
