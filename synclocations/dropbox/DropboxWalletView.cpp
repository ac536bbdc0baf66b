/*
 * Moves one wallet's container between the local disk and Dropbox. prepare asks once whether the
 * remote wallet exists, fetch downloads and unpacks it, and store packs it, uploads it and records
 * the revision Dropbox then holds. The bridge answers with numeric results, which the two copy
 * methods turn into exceptions with a message number. The access token and its secret go into
 * every bridge request and are wiped when the view is destroyed.
 */
#include "synclocations/dropbox/DropboxWalletView.h"

#include "base/SecureWipe.h"
#include "sync/log/SyncException.h"
#include "sync/log/SyncQaLog.h"
#include "synclocations/clouddrive/CloudSyncMessages.h"
#include "synclocations/dropbox/DropboxBridge.h"
#include "synclocations/dropbox/DropboxResult.h"
#include "synclocations/dropbox/DropboxSettings.h"

namespace Sync {

namespace {

// SyncExceptionEx gets these numbers; DropboxCloudWallet reads them back with getStringId and
// passes them on as its error numbers.
enum DropboxSyncMessage : uint32_t {
    kMsgUploadNewerInDropbox = 206,
    kMsgUploadRevokedDropbox = 207,
    kMsgUploadFailedDropbox = 208,
    kMsgDownloadRevokedDropbox = 209,
    kMsgDownloadFailedDropbox = 210,
};

void wipe(std::wstring& text)
{
    // Overwriting must come before clear, which only resets the length and leaves the characters
    // in the buffer. The size is in bytes: ten characters of a four-byte wchar_t make 40.
    if (!text.empty())
        cpplib::secureWipe(text.data(), text.size() * sizeof(wchar_t));
    text.clear();
}

} // namespace

DropboxWalletView::DropboxWalletView(const DropboxBridgeTable& bridge, const std::wstring& accountUid,
                                     const std::wstring& accessToken, const std::wstring& tokenSecret,
                                     const std::wstring& accountId, const wchar_t* displayName,
                                     const std::wstring& localWalletPath, Log* syncLog)
    : CloudWalletView(displayName, localWalletPath, syncLog), m_bridge(bridge), m_accountUid(accountUid),
      m_accessToken(accessToken), m_tokenSecret(tokenSecret), m_accountId(accountId)
{}

DropboxWalletView::~DropboxWalletView()
{
    wipe(m_accessToken);
    wipe(m_tokenSecret);
}

std::wstring DropboxWalletView::walletFileName() const
{
    // "/home/a/Main.wlt" gives "Main.wlt"; a path without a slash is returned whole, and an empty
    // path gives an empty name.
    const std::wstring& path = localWalletPath();
    const size_t slash = path.rfind(L'/');
    return slash == std::wstring::npos ? path : path.substr(slash + 1);
}

std::wstring DropboxWalletView::remoteNameOr(const std::wstring* remoteName) const
{
    return remoteName ? *remoteName : cloudWalletName();
}

uint32_t DropboxWalletView::checkAuthorization()
{
    std::wstring token;
    std::wstring uid;
    const uint32_t result = m_bridge.isAccountUnauthorized(m_accountUid, m_accessToken, m_tokenSecret, &token, &uid);
    // A failed check or an empty uid leaves the account id as it was.
    if (result == kDropboxSuccess && !uid.empty())
        m_accountId = uid;
    wipe(token);
    return result;
}

std::wstring DropboxWalletView::currentRevision()
{
    // Starts as a failure, so a revision counts only when the bridge has reported success.
    uint32_t result = kDropboxAccessError;
    std::wstring revision =
        m_bridge.getWalletRevision(m_accountUid, m_accessToken, m_tokenSecret, cloudWalletName(), result);
    return result == kDropboxSuccess ? revision : std::wstring();
}

void DropboxWalletView::prepare()
{
    if (m_prepared)
        return;
    try {
        bool exists = false;
        const uint32_t result =
            m_bridge.doesWalletExist(m_accountUid, m_accessToken, m_tokenSecret, cloudWalletName(), exists);
        // Tells "not there" from "could not ask": success without a wallet gives true here and
        // false for existence, while a failed request makes both false. Either way the answer is
        // kept; only an exception leads to another request.
        m_canCreateAnswer = result == kDropboxSuccess;
        m_existsAnswer = result == kDropboxSuccess && exists;
        m_prepared = true;
    } catch (...) {
        // Asked again at the next question.
    }
}

void DropboxWalletView::fetch(bool mustExist)
{
    try {
        copyFromRemote(true, nullptr);
    } catch (const SyncException&) {
        if (mustExist)
            throw;
    }
}

void DropboxWalletView::store()
{
    try {
        copyToRemote(true, nullptr, true);
    } catch (const SyncException&) {
        // The next run must not skip the merge on the strength of an old revision.
        setLastSyncCloudRev(m_accountUid, walletFileName(), L"");
        // A bare throw passes on the same exception object, so a SyncExceptionEx keeps its type
        // and message number.
        throw;
    }
}

bool DropboxWalletView::copyFromRemote(bool extract, const std::wstring* remoteName)
{
    // The first successful download decides for the object's lifetime: later calls ignore both
    // arguments and neither download nor extract again.
    if (m_downloaded)
        return true;
    const std::wstring path = cloudWalletPath();
    SyncQaLog::instance().logCopyingWalletFromRemote(getLocationPath().c_str());
    const uint32_t result =
        m_bridge.downloadWallet(m_accountUid, m_accessToken, m_tokenSecret, remoteNameOr(remoteName), path);
    // Going on after any other failure would upload over a wallet that was never merged.
    if (result == kDropboxNotAuthorized)
        throw SyncExceptionEx(kMsgDownloadRevokedDropbox);
    // A wallet missing from Dropbox counts as a finished download, so callers that need the file
    // have to look for it on disk.
    if (result != kDropboxSuccess && result != kDropboxWalletNotFound)
        throw SyncExceptionEx(kMsgDownloadFailedDropbox);
    SyncQaLog::instance().logFinishedCopyingWallet();
    m_downloaded = true;
    if (extract)
        unpack();
    return true;
}

bool DropboxWalletView::copyToRemote(bool rebuild, const std::wstring* remoteName, bool recordRevision)
{
    // Without a rebuild the container goes up as it lies on disk, which suits a caller that has
    // edited the container itself.
    if (rebuild)
        pack();
    const std::wstring path = cloudWalletPath();
    SyncQaLog::instance().logCopyingWalletToRemote(path.c_str());
    const uint32_t result =
        m_bridge.uploadWallet(m_accountUid, m_accessToken, m_tokenSecret, path, remoteNameOr(remoteName));
    switch (result) {
    case kDropboxSuccess: break;
    case kDropboxNotAuthorized: throw SyncExceptionEx(kMsgUploadRevokedDropbox);
    case kDropboxAccessError: throw SyncExceptionEx(kMsgUploadFailedDropbox);
    case kDropboxNewerVersion: throw SyncExceptionEx(kMsgUploadNewerInDropbox);
    // The number is logged because message 205 is given only the path, not the result.
    default:
        SyncQaLog::instance().logUploadError(int(result));
        throw SyncExceptionEx(kMsgCannotUpdateCloudWallet, path.c_str());
    }
    // Asked for only after the upload, since an earlier answer would name the revision the upload
    // has just replaced.
    if (recordRevision)
        setLastSyncCloudRev(m_accountUid, walletFileName(), currentRevision());
    SyncQaLog::instance().logFinishedCopyingWallet();
    return true;
}

} // namespace Sync
