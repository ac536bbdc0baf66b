#pragma once
#include "sync/locations/SyncLocation.h"
#include "synclocations/dropbox/DropboxBridge.h"

#include <string>

namespace Sync {

// One Dropbox account as a sync location; its location text is the account uid. A link whose
// account is no longer authorized is stopped before any transfer (and the revocation remembered),
// a link is skipped when neither the wallet in Dropbox nor the local wallet changed since the last
// sync, and after a good link the revision downloaded becomes the last-sync revision.
class DropboxSyncLocation final : public SyncLocation {
public:
    // Null texts are empty. Its wallets reach Dropbox through the bridge's functions.
    DropboxSyncLocation(const wchar_t* name, const wchar_t* accountUid, const wchar_t* accessToken,
                        const wchar_t* tokenSecret, const wchar_t* accountId, DropboxBridgeTable bridge);

    std::wstring accountUid() const { return getLocation(); }
    const std::wstring& accessToken() const { return m_accessToken; }
    void setAccessToken(const wchar_t* token) { m_accessToken = token ? token : L""; }
    const std::wstring& tokenSecret() const { return m_tokenSecret; }
    void setTokenSecret(const wchar_t* secret) { m_tokenSecret = secret ? secret : L""; }
    const std::wstring& accountId() const { return m_accountId; }
    void setAccountId(const wchar_t* accountId) { m_accountId = accountId ? accountId : L""; }
    bool authorizationRevoked() const { return m_authorizationRevoked; }
    void setAuthorizationRevoked(bool revoked) { m_authorizationRevoked = revoked; }

    std::unique_ptr<SyncLocation> clone() const override;
    std::unique_ptr<WalletView> createWalletView(const std::wstring& walletPath, MessageBoxes* messageBoxes,
                                                 const RunLocations& run, Log& log) override;
    bool ownsWalletView(WalletView* walletView, const std::wstring& walletPath) override;
    bool isWalletViewInLocation(WalletView* walletView) override;
    bool checkBeforeSync(WalletView& local, WalletView& remote, LastSyncView& lastSync, SyncLinkInfo& linkInfo,
                         Log& log) override;
    bool beforeSync(WalletView& local, WalletView& remote, LastSyncView& lastSync, uint32_t direction,
                    SyncLinkInfo& linkInfo, Log& log) override;
    void afterSync(WalletView& local, WalletView& remote, LastSyncView& lastSync, bool succeeded, bool cancelled,
                   bool changed, SyncLinkInfo& linkInfo, Log& log) override;

private:
    DropboxBridgeTable m_bridge;
    std::wstring m_accessToken;
    std::wstring m_tokenSecret;
    std::wstring m_accountId;
    bool m_authorizationRevoked = false;
};

} // namespace Sync
