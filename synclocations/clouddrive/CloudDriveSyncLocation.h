#pragma once
#include "rest/SecretText.h"
#include "sync/locations/SyncLocation.h"
#include "synclocations/clouddrive/CloudDriveServices.h"

#include <string>

namespace Sync {

// One cloud-drive account as a sync location: the account id (also the location
// text) and its OAuth refresh token, which the target keeps encrypted in the set-up.
class CloudDriveSyncLocation : public SyncLocation {
public:
    std::wstring getAccountId() const { return m_accountId; }
    void setAccountId(const wchar_t* accountId) { m_accountId = accountId ? accountId : L""; }
    const std::wstring& getRefreshToken() const { return m_refreshToken.text(); }
    void setRefreshToken(const wchar_t* token) { m_refreshToken = std::wstring(token ? token : L""); }
    // Set when a run found the account's authorization revoked.
    bool getAuthorizationRevoked() const { return m_authorizationRevoked; }
    void setAuthorizationRevoked(bool revoked) { m_authorizationRevoked = revoked; }
    // The drive's name in the windows and the log.
    virtual const wchar_t* serviceName() const = 0;

protected:
    // Null texts are empty.
    CloudDriveSyncLocation(uint32_t kind, const wchar_t* name, const wchar_t* location, const wchar_t* accountId,
                           const wchar_t* refreshToken);
    CloudDriveSyncLocation(const CloudDriveSyncLocation&) = default;

private:
    std::wstring m_accountId;
    cpprestlib::SecretText m_refreshToken;
    bool m_authorizationRevoked = false;
};

// The location of one service. Before each link the account's access is tested afresh: a revoked
// account skips the link for good, an unreachable one fails it for this run. After a good link the
// location of a drive that rotates its refresh token (OneDrive) keeps the newest. The drive's
// source instantiates it (CloudDriveLocationMembers.h).
template <class Service>
class CloudDriveLocation final : public CloudDriveSyncLocation {
public:
    CloudDriveLocation(const wchar_t* name, const wchar_t* location, const wchar_t* accountId,
                       const wchar_t* refreshToken);

    std::unique_ptr<SyncLocation> clone() const override;
    const wchar_t* serviceName() const override { return Service::serviceName; }
    std::unique_ptr<WalletView> createWalletView(const std::wstring& walletPath, MessageBoxes* messageBoxes,
                                                 const RunLocations& run, Log& log) override;
    bool ownsWalletView(WalletView* walletView, const std::wstring& walletPath) override;
    bool isWalletViewInLocation(WalletView* walletView) override;
    // The first request of the run lists the application folder afresh.
    void prepareForSync(const std::wstring& walletPath, uint32_t direction) override;
    bool checkBeforeSync(WalletView& local, WalletView& remote, LastSyncView& lastSync, SyncLinkInfo& linkInfo,
                         Log& log) override;
    void afterSync(WalletView& local, WalletView& remote, LastSyncView& lastSync, bool succeeded, bool cancelled,
                   bool changed, SyncLinkInfo& linkInfo, Log& log) override;
};

} // namespace Sync
