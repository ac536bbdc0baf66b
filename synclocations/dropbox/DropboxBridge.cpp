/*
 * Offers the Dropbox transfers as blocking calls that take wide strings and give a result code.
 * Each request gets its own waiter and transfer object: the transfer starts the request, and the
 * waiter runs until it has the outcome and then holds the details. A download records the revision
 * it fetched, and an upload reads that record to notice that the cloud has changed since.
 * DropboxBridgeTable offers the same calls as function objects with the account access already
 * bound.
 */
#include "synclocations/dropbox/DropboxBridge.h"

#include "base/QtStrings.h"
#include "synclocations/dropbox/DropboxFileTransfer2.h"
#include "synclocations/dropbox/DropboxFileTransferSynchronousClient.h"
#include "synclocations/dropbox/DropboxResult.h"
#include "synclocations/dropbox/DropboxSettings.h"

#include <QFileInfo>

namespace Sync {

namespace {

QString qt(const std::wstring& text) { return wideToQString(text.c_str()); }

// The revision store's key of a wallet name: its extension replaced by "wlt".
QString storeKey(const std::wstring& walletName)
{
    // "Work.cwlt" and "Work" both give "Work.wlt", and "my.work.cwlt" gives "my.work.wlt".
    // Downloads and uploads must form the key in the same way, or an upload would not find the
    // revision its download recorded.
    const QFileInfo name(qt(walletName));
    return (name.suffix().isEmpty() ? name.fileName() : name.completeBaseName()) + QStringLiteral(".wlt");
}

// One request on a waiter and a transfer object of this thread.
template <class Start>
uint32_t runRequest(const DropboxAccountAccess& access, DropboxFileTransferSynchronousClient& waiter, Start start)
{
    // The transfer points to the waiter, so the waiter must outlive it. The caller owns the waiter
    // and reads the details from it after this returns, when the transfer is already gone.
    DropboxFileTransfer2 transfer(access, &waiter);
    start(transfer);
    return waiter.runSynchronously();
}

} // namespace

uint32_t DropboxBridgeDoesWalletExist(const DropboxAccountAccess& access, const std::wstring& uid,
                                      const std::wstring& token, const std::wstring& secret,
                                      const std::wstring& walletName, bool& exists)
{
    DropboxFileTransferSynchronousClient waiter;
    const uint32_t result = runRequest(access, waiter, [&](DropboxFileTransfer2& transfer) {
        transfer.doesWalletExist(qt(uid), qt(token), qt(secret), qt(walletName));
    });
    // This is set after a failure too, so the flag means something only together with a success
    // result.
    exists = waiter.walletExists();
    return result;
}

uint32_t DropboxBridgeDownloadWallet(const DropboxAccountAccess& access, const std::wstring& uid,
                                     const std::wstring& token, const std::wstring& secret,
                                     const std::wstring& walletName, const std::wstring& destinationPath)
{
    bool exists = false;
    // Asking for existence first gives a missing wallet its own code, kDropboxWalletNotFound, and
    // no download is started for it. A failed question is returned as it is, since the flag then
    // says nothing.
    const uint32_t existence = DropboxBridgeDoesWalletExist(access, uid, token, secret, walletName, exists);
    if (existence != kDropboxSuccess)
        return existence;
    if (!exists)
        return kDropboxWalletNotFound;
    DropboxFileTransferSynchronousClient waiter;
    const uint32_t result = runRequest(access, waiter, [&](DropboxFileTransfer2& transfer) {
        transfer.downloadWalletForUserID(qt(uid), qt(token), qt(secret), qt(walletName), qt(destinationPath));
    });
    // The revision is recorded only after a successful download, because it becomes the base that
    // the next upload expects. After a failure the earlier record stays in place.
    if (result == kDropboxSuccess)
        DropboxSettings::setLastDownloadCloudRev(waiter.revision(), qt(uid), storeKey(walletName));
    return result;
}

std::wstring DropboxBridgeGetWalletRevision(const DropboxAccountAccess& access, const std::wstring& uid,
                                            const std::wstring& token, const std::wstring& secret,
                                            const std::wstring& walletName, uint32_t& result)
{
    result = kDropboxAccessError;
    DropboxFileTransferSynchronousClient waiter;
    result = runRequest(access, waiter, [&](DropboxFileTransfer2& transfer) {
        transfer.getWalletRevision(qt(uid), qt(token), qt(secret), qt(walletName));
    });
    // Every failure gives an empty string; the caller finds the reason in result.
    return result == kDropboxSuccess ? wideCString(waiter.revision()) : std::wstring();
}

uint32_t DropboxBridgeUploadWallet(const DropboxAccountAccess& access, const std::wstring& uid,
                                   const std::wstring& token, const std::wstring& secret,
                                   const std::wstring& sourcePath, const std::wstring& walletName)
{
    // This is empty when no download of this wallet was recorded for the account.
    const QString lastDownload =
        DropboxSettings::getLastDownloadCloudRevForUid(qt(uid), storeKey(walletName)).value_or(QString());
    uint32_t revisionResult = kDropboxAccessError;
    // A failed revision request leaves the check out; the upload still expects the last download.
    const QString current = qt(DropboxBridgeGetWalletRevision(access, uid, token, secret, walletName, revisionResult));
    // If "a1" was downloaded and the cloud now has "b2", the upload is not started and the caller
    // learns of the newer version. Equal revisions go on to the upload. So does an empty one on
    // either side, since there is then nothing to compare.
    if (!lastDownload.isEmpty() && !current.isEmpty() && lastDownload != current)
        return kDropboxNewerVersion;
    DropboxFileTransferSynchronousClient waiter;
    return runRequest(access, waiter, [&](DropboxFileTransfer2& transfer) {
        // The revision of the last download is sent, not the current one just read. The check
        // above and the upload are separate requests, and a version that arrives between them must
        // not pass for the one the local wallet is based on.
        transfer.uploadWalletForUserID(qt(uid), qt(token), qt(secret), qt(sourcePath), qt(walletName), lastDownload);
    });
}

uint32_t DropboxBridgeIsAccountUnauthorized(const DropboxAccountAccess& access, const std::wstring& uid,
                                            const std::wstring& token, const std::wstring& secret,
                                            std::wstring* outToken, std::wstring* outUid)
{
    DropboxFileTransferSynchronousClient waiter;
    const uint32_t result = runRequest(access, waiter, [&](DropboxFileTransfer2& transfer) {
        transfer.isDropboxAccountUnauthorized(qt(uid), qt(token), qt(secret));
    });
    // The account details are handed over whenever the waiter has them, whatever the result code.
    // Without them the caller's strings keep their old content, and either pointer may be null
    // when its value is not wanted.
    if (waiter.hasAccountInfo()) {
        // The account's own token: empty for stored credentials, which stay in the key store.
        if (outToken)
            *outToken = wideCString(waiter.accountInfo().userToken);
        if (outUid)
            *outUid = wideCString(waiter.accountInfo().dropboxUid);
    }
    return result;
}

// Each function object captures its own copy of the access, so the table does not depend on the
// lifetime of the argument. The copies share one credential store through its shared_ptr, so
// credentials saved through one are seen by the others.
DropboxBridgeTable::DropboxBridgeTable(const DropboxAccountAccess& access)
    : downloadWallet([access](const std::wstring& uid, const std::wstring& token, const std::wstring& secret,
                              const std::wstring& walletName, const std::wstring& destinationPath) {
          return DropboxBridgeDownloadWallet(access, uid, token, secret, walletName, destinationPath);
      }),
      uploadWallet([access](const std::wstring& uid, const std::wstring& token, const std::wstring& secret,
                            const std::wstring& sourcePath, const std::wstring& walletName) {
          return DropboxBridgeUploadWallet(access, uid, token, secret, sourcePath, walletName);
      }),
      isAccountUnauthorized([access](const std::wstring& uid, const std::wstring& token, const std::wstring& secret,
                                     std::wstring* outToken, std::wstring* outUid) {
          return DropboxBridgeIsAccountUnauthorized(access, uid, token, secret, outToken, outUid);
      }),
      doesWalletExist([access](const std::wstring& uid, const std::wstring& token, const std::wstring& secret,
                               const std::wstring& walletName, bool& exists) {
          return DropboxBridgeDoesWalletExist(access, uid, token, secret, walletName, exists);
      }),
      getWalletRevision([access](const std::wstring& uid, const std::wstring& token, const std::wstring& secret,
                                 const std::wstring& walletName, uint32_t& result) {
          return DropboxBridgeGetWalletRevision(access, uid, token, secret, walletName, result);
      })
{}

} // namespace Sync
