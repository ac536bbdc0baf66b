#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <utility>

namespace Sync {

class Log;
class MessageBoxes;
class WalletView;
class LastSyncView;
struct RunLocations;
struct SyncLinkInfo;

// Kinds of sync locations (1 and 4 are not used).
enum SyncLocationKind : uint32_t {
    kLocationFolder = 2,
    kLocationIPhone = 3,
    kLocationAndroidWireless = 5,
    kLocationDropbox = 6,
    kLocationICloud = 7,
    kLocationGoogleDrive = 8,
    kLocationOneDrive = 9,
};

// A place wallets sync with, as the sync run drives it. Each kind makes the remote view of a
// wallet there and may take part in the steps of a link; the defaults let every step go ahead.
// Owned by its target.
class SyncLocation {
public:
    // A null name or location is the empty string.
    SyncLocation(uint32_t kind, const wchar_t* name, const wchar_t* location);
    SyncLocation(const SyncLocation&) = default;
    SyncLocation& operator=(const SyncLocation&) = delete;
    virtual ~SyncLocation() = default;

    uint32_t getKind() const { return m_kind; }
    std::wstring getName() const { return m_name; }
    std::wstring getLocation() const { return m_location; }
    void setName(const wchar_t* name) { m_name = name ? name : L""; }
    void setLocation(const wchar_t* location) { m_location = location ? location : L""; }
    // Why the log-in this location holds lacks its password or token (the keyring could not keep
    // it, or give it back), in words for the sync log; empty when nothing is known to be missing.
    // Never stored: the target says it again each time it reads its secret.
    const std::wstring& missingLoginReason() const { return m_missingLoginReason; }
    void setMissingLoginReason(std::wstring reason) { m_missingLoginReason = std::move(reason); }

    // A copy of the same kind.
    virtual std::unique_ptr<SyncLocation> clone() const = 0;
    // The remote view of the local wallet in this location, with what the run hands its locations.
    // messageBoxes may be null (no questions for this view).
    virtual std::unique_ptr<WalletView> createWalletView(const std::wstring& walletPath, MessageBoxes* messageBoxes,
                                                         const RunLocations& run, Log& log) = 0;
    // The view, already made in this run, is the one createWalletView would make for the wallet.
    virtual bool ownsWalletView(WalletView* walletView, const std::wstring& walletPath) = 0;
    // The view is of another wallet in this same place.
    virtual bool isWalletViewInLocation(WalletView* walletView) = 0;

    // Called for every link before the first pass.
    virtual void prepareForSync(const std::wstring& walletPath, uint32_t direction);
    // False skips the link; the location has logged why and set the link's state.
    virtual bool isAvailable(const std::wstring& walletPath, SyncLinkInfo& linkInfo, const RunLocations& run, Log& log);
    // False skips the link.
    virtual bool checkBeforeSync(WalletView& local, WalletView& remote, LastSyncView& lastSync, SyncLinkInfo& linkInfo,
                                 Log& log);
    // False ends the link before its cards are synced.
    virtual bool beforeSync(WalletView& local, WalletView& remote, LastSyncView& lastSync, uint32_t direction,
                            SyncLinkInfo& linkInfo, Log& log);
    virtual void afterSync(WalletView& local, WalletView& remote, LastSyncView& lastSync, bool succeeded,
                           bool cancelled, bool changed, SyncLinkInfo& linkInfo, Log& log);

private:
    uint32_t m_kind;
    std::wstring m_location;
    std::wstring m_name;
    std::wstring m_missingLoginReason;
};

} // namespace Sync
