#pragma once
#include <cstdint>
#include <string>

// The core's blocking road to Dropbox: five functions that each run one request of the transfer
// client on the calling thread, keeping its event loop turning until the answer is in (result
// codes of DropboxResult). The core calls them through the table its location is given: these
// five unless a test gave others.
namespace Sync {

// Existence first: a non-zero result is returned as it is and a missing wallet gives 4 without
// a download; a good download records its revision as LastDownloadCloudRev.
uint32_t DropboxBridgeDownloadWallet(const std::wstring& uid, const std::wstring& token, const std::wstring& secret,
                                     const std::wstring& walletName, const std::wstring& destinationPath);
uint32_t DropboxBridgeDoesWalletExist(const std::wstring& uid, const std::wstring& token, const std::wstring& secret,
                                      const std::wstring& walletName, bool& exists);
// The revision check: when LastDownloadCloudRev and the revision now in Dropbox are both known and
// differ, 7 without uploading; else the upload expects LastDownloadCloudRev (none: add mode).
uint32_t DropboxBridgeUploadWallet(const std::wstring& uid, const std::wstring& token, const std::wstring& secret,
                                   const std::wstring& sourcePath, const std::wstring& walletName);
// The revision, or "" when the request failed; `result` holds the request's result.
std::wstring DropboxBridgeGetWalletRevision(const std::wstring& uid, const std::wstring& token,
                                            const std::wstring& secret, const std::wstring& walletName,
                                            uint32_t& result);
// On an answer, the account's token (empty for stored credentials) and uid go to the pointers
// given; otherwise they are left as they are.
uint32_t DropboxBridgeIsAccountUnauthorized(const std::wstring& uid, const std::wstring& token,
                                            const std::wstring& secret, std::wstring* outToken, std::wstring* outUid);

struct DropboxBridgeTable {
    decltype(&DropboxBridgeDownloadWallet) downloadWallet = &DropboxBridgeDownloadWallet;
    decltype(&DropboxBridgeUploadWallet) uploadWallet = &DropboxBridgeUploadWallet;
    decltype(&DropboxBridgeIsAccountUnauthorized) isAccountUnauthorized = &DropboxBridgeIsAccountUnauthorized;
    decltype(&DropboxBridgeDoesWalletExist) doesWalletExist = &DropboxBridgeDoesWalletExist;
    decltype(&DropboxBridgeGetWalletRevision) getWalletRevision = &DropboxBridgeGetWalletRevision;
};

} // namespace Sync
