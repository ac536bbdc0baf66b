#pragma once
#include "synclocations/dropbox/DropboxAccountAccess.h"

#include <cstdint>
#include <functional>
#include <string>

// The core's blocking road to Dropbox: five functions that each run one request of a transfer
// client over the account access on the calling thread, keeping its event loop turning until the
// answer is in (result codes of DropboxResult). The core calls them through the table its location
// is given: these five over the location's access unless a test gave others.
namespace Sync {

// Existence first: a non-zero result is returned as it is and a missing wallet gives 4 without
// a download; a good download records its revision as LastDownloadCloudRev.
uint32_t DropboxBridgeDownloadWallet(const DropboxAccountAccess& access, const std::wstring& uid,
                                     const std::wstring& token, const std::wstring& secret,
                                     const std::wstring& walletName, const std::wstring& destinationPath);
uint32_t DropboxBridgeDoesWalletExist(const DropboxAccountAccess& access, const std::wstring& uid,
                                      const std::wstring& token, const std::wstring& secret,
                                      const std::wstring& walletName, bool& exists);
// The revision check: when LastDownloadCloudRev and the revision now in Dropbox are both known and
// differ, 7 without uploading; else the upload expects LastDownloadCloudRev (none: add mode).
uint32_t DropboxBridgeUploadWallet(const DropboxAccountAccess& access, const std::wstring& uid,
                                   const std::wstring& token, const std::wstring& secret,
                                   const std::wstring& sourcePath, const std::wstring& walletName);
// The revision, or "" when the request failed; `result` holds the request's result.
std::wstring DropboxBridgeGetWalletRevision(const DropboxAccountAccess& access, const std::wstring& uid,
                                            const std::wstring& token, const std::wstring& secret,
                                            const std::wstring& walletName, uint32_t& result);
// On an answer, the account's token (empty for stored credentials) and uid go to the pointers
// given; otherwise they are left as they are.
uint32_t DropboxBridgeIsAccountUnauthorized(const DropboxAccountAccess& access, const std::wstring& uid,
                                            const std::wstring& token, const std::wstring& secret,
                                            std::wstring* outToken, std::wstring* outUid);

// The five functions with the account access bound: what a location and its wallet views call.
struct DropboxBridgeTable {
    explicit DropboxBridgeTable(const DropboxAccountAccess& access);

    std::function<uint32_t(const std::wstring& uid, const std::wstring& token, const std::wstring& secret,
                           const std::wstring& walletName, const std::wstring& destinationPath)>
        downloadWallet;
    std::function<uint32_t(const std::wstring& uid, const std::wstring& token, const std::wstring& secret,
                           const std::wstring& sourcePath, const std::wstring& walletName)>
        uploadWallet;
    std::function<uint32_t(const std::wstring& uid, const std::wstring& token, const std::wstring& secret,
                           std::wstring* outToken, std::wstring* outUid)>
        isAccountUnauthorized;
    std::function<uint32_t(const std::wstring& uid, const std::wstring& token, const std::wstring& secret,
                           const std::wstring& walletName, bool& exists)>
        doesWalletExist;
    std::function<std::wstring(const std::wstring& uid, const std::wstring& token, const std::wstring& secret,
                               const std::wstring& walletName, uint32_t& result)>
        getWalletRevision;
};

} // namespace Sync
