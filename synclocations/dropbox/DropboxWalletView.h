#pragma once
#include "synclocations/clouddrive/CloudWalletView.h"
#include "synclocations/dropbox/DropboxBridge.h"

#include <cstdint>
#include <string>

namespace Sync {

// One wallet kept in a Dropbox account: the cloud wallet "/<wallet name>.cwlt" in the account's
// root, reached through the blocking Dropbox bridge on the sync thread (or a window's background
// thread). The download happens once and records the downloaded revision; the upload is refused
// with 206 when Dropbox holds a newer one, and after a good upload the revision then in Dropbox
// becomes the last-sync revision.
class DropboxWalletView : public CloudWalletView {
public:
    // Every request goes through the bridge's functions.
    DropboxWalletView(const DropboxBridgeTable& bridge, const std::wstring& accountUid, const std::wstring& accessToken,
                      const std::wstring& tokenSecret, const std::wstring& accountId, const wchar_t* displayName,
                      const std::wstring& localWalletPath, Log* syncLog);
    ~DropboxWalletView() override;

    const std::wstring& accountUid() const { return m_accountUid; }
    const std::wstring& reportedAccountId() const { return m_accountId; }
    // The local wallet's file name: the revision store's key.
    std::wstring walletFileName() const;

    // The authorization bridge's result; on 0 the uid it reports becomes the account id.
    uint32_t checkAuthorization();
    // The revision now in Dropbox of this wallet's container; "" when the request fails.
    std::wstring currentRevision();

    void prepare() override;
    void fetch(bool mustExist) override;
    // On failure the last-sync revision is cleared before the exception goes on.
    void store() override;

    // Downloads the container once (null remote name: this wallet's), then extracts it when asked.
    // Only "done" and "not in Dropbox" go on: 2 throws 209, every other failure 210.
    bool copyFromRemote(bool extract, const std::wstring* remoteName);
    // Rebuilds the container when asked, uploads it with the revision check (2 → 207, 3 → 208,
    // 7 → 206, others 205) and, when asked, records the last-sync revision.
    bool copyToRemote(bool rebuild, const std::wstring* remoteName, bool recordRevision);
    // The downloaded or rebuilt container.
    std::wstring containerPath() { return cloudWalletPath(); }

private:
    std::wstring remoteNameOr(const std::wstring* remoteName) const;

    DropboxBridgeTable m_bridge;
    std::wstring m_accountUid;
    std::wstring m_accessToken;
    std::wstring m_tokenSecret;
    std::wstring m_accountId;
    bool m_downloaded = false;
};

} // namespace Sync
