#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

class ReplacementFile;

namespace cpplib {
class PlatformFactory;
}

namespace DBWallet {
class KeptPassword;
class Wallet;
} // namespace DBWallet

namespace Sync {

class Log;
class PasswordList;
class WalletPasswordPrompter;
class WalletView;

// How a sync opens a wallet file for each role and unlocks it: the engine's wallet object made
// for the allowed versions, an existing file opened or a missing one created, a file that cannot
// be kept rebuilt beside it, and the passwords tried in turn.
class WalletFileOpener {
public:
    // The side names the wallet in the errors and is asked its first commit count; the path and
    // the held password are the side's, read and set in place.
    WalletFileOpener(WalletView& side, cpplib::PlatformFactory* platform, const std::wstring& path,
                     DBWallet::KeptPassword& password);
    ~WalletFileOpener();

    DBWallet::Wallet& wallet() { return *m_wallet; }

    // Opens the existing file, read-write or as a source (kOpenReadWrite, kOpenSource).
    void openExisting(uint32_t mode);
    // Opens the file, creating it when missing (kOpenDestination, kOpenOrCreate). A destination
    // that cannot be kept is rebuilt beside it; the last-sync copy's other version is refused.
    void openOrCreate(uint32_t mode, bool withOpenOption);
    // Renames a wallet rebuilt beside the file over it.
    void putReplacementInPlace();
    // Drops a wallet being rebuilt, if any: the old file stays.
    void dropReplacement();

    // Unlocks the wallet: the built-in password of a no-password wallet, the held password, the
    // default and the empty password, the candidates, then the user. False when it stays locked.
    bool unlock(PasswordList* candidates, WalletPasswordPrompter* prompter);
    // Upgrades the file at the path to the current version (or the conversion version) in place.
    void convertToCurrentVersion(const std::wstring& path, WalletPasswordPrompter* prompter, Log* log);

    // The file was made by the last open, or rebuilt, or unlocked with the empty password.
    bool hasEmptyPassword() const { return m_emptyPassword; }
    // A key ring taken from the other side brings its password.
    void takePasswordOfKeyRing() { m_emptyPassword = false; }
    bool wasCreated() const { return m_created; }
    bool wasRecreated() const { return m_recreated; }

    int32_t setTargetVersion(int32_t version, bool open);
    void setAllowedVersions(int32_t minimum, int32_t maximum, bool open);
    void setConversionVersion(int32_t version) { m_conversionVersion = version; }
    int32_t targetVersion() const { return m_targetVersion; }
    int32_t minimumVersion() const { return m_minimumVersion; }
    int32_t maximumVersion() const { return m_maximumVersion; }

private:
    void makeWallet();
    // A new wallet opened in a temporary file beside the destination, put in its place by close.
    void openBeside(uint32_t mode, bool withOpenOption);
    void createBeside(bool withOpenOption);
    void replaceBeside(uint32_t mode, bool openedOld, bool withOpenOption);
    [[noreturn]] void throwOpenError(uint32_t code);
    [[noreturn]] void throwVersionError(bool older);
    [[noreturn]] void throwUnlockFailure(uint32_t code);
    bool unlockWallet(DBWallet::Wallet& wallet, PasswordList* candidates, WalletPasswordPrompter* prompter);

    WalletView& m_side;
    cpplib::PlatformFactory* m_platform;
    const std::wstring& m_path;
    DBWallet::KeptPassword& m_password;
    std::unique_ptr<DBWallet::Wallet> m_wallet;
    bool m_emptyPassword = false;
    bool m_created = false;
    bool m_recreated = false;
    int32_t m_minimumVersion = 12;
    int32_t m_maximumVersion = 13;
    int32_t m_targetVersion = 0;
    int32_t m_conversionVersion = 0;
    // A wallet being rebuilt beside the file it replaces; renamed over it only by a committing close.
    std::unique_ptr<ReplacementFile> m_replacement;
};

} // namespace Sync
