/*
 * Places a wallet in a folder by joining the location and the wallet's file name, and recognizes
 * the views that belong there. folderRemotePath is the common rule: createWalletView opens its
 * path, ownsWalletView compares with it, and isAvailable uses it to notice a wallet that would be
 * synced with itself. Paths starting with "ftp:" get the run's FTP views, others a
 * FolderWalletView.
 */
#include "sync/locations/FolderSyncLocation.h"

#include "base/PathUtils.h"
#include "sync/locations/RunTargets.h"
#include "sync/locations/SyncLinkInfo.h"
#include "sync/locations/SyncUrl.h"
#include "sync/log/Log.h"
#include "sync/log/SyncException.h"
#include "sync/views/LocalWalletView.h"

namespace Sync {

namespace {

std::wstring skipTabs(const std::wstring& text)
{
    return text.substr(std::min(text.find_first_not_of(L'\t'), text.size()));
}

// Case is ignored, so "FTP:" counts as well.
bool isServerAddress(const std::wstring& location)
{
    for (const wchar_t* scheme : {L"ftp:", L"sftp:", L"http:", L"https:"})
        if (startsWithNoCase(location, scheme))
            return true;
    return false;
}

bool isFtpAddress(const std::wstring& path) { return startsWithNoCase(path, L"ftp:"); }

bool isFolderView(WalletView& walletView) { return dynamic_cast<FolderWalletView*>(&walletView) != nullptr; }

} // namespace

std::wstring folderRemotePath(const std::wstring& location, const std::wstring& walletPath)
{
    std::wstring path = location;
    // Location "/backup" and wallet "/home/Home.wlt" give "/backup/Home.wlt", with or without a
    // slash at the end of the location.
    ensureTrailingSlash(path);
    const std::wstring fileName = getFileNamePart(walletPath.c_str());
    // The views skip leading tabs of the path, so the scheme is looked for after them too: an
    // unescaped "@" or "/" in a file name would change what the address says.
    path += isServerAddress(skipTabs(location)) ? escapeUrlPathElement(fileName) : fileName;
    return path;
}

FolderSyncLocation::FolderSyncLocation(const wchar_t* name, const wchar_t* location)
    : SyncLocation(kLocationFolder, name, location)
{}

std::unique_ptr<SyncLocation> FolderSyncLocation::clone() const { return std::make_unique<FolderSyncLocation>(*this); }

std::unique_ptr<WalletView> FolderSyncLocation::createWalletView(const std::wstring& walletPath, MessageBoxes*,
                                                                 const RunLocations& run, Log&)
{
    const std::wstring path = skipTabs(folderRemotePath(getLocation(), walletPath));
    if (isFtpAddress(path)) {
        // isAvailable turns such a link down earlier in a run; this covers a caller that did not
        // ask it.
        if (!run.ftpViews.createWalletView)
            throw SyncExceptionEx(100, getLocation().c_str());
        return run.ftpViews.createWalletView(path, getName());
    }
    return std::make_unique<FolderWalletView>(path.c_str(), getName().c_str());
}

bool FolderSyncLocation::ownsWalletView(WalletView* walletView, const std::wstring& walletPath)
{
    if (!walletView)
        return false;
    const std::wstring path = skipTabs(folderRemotePath(getLocation(), walletPath));
    // The kind must fit before the path is compared, so an FTP path is matched only by an FTP
    // view.
    if (!(isFtpAddress(path) ? walletView->isFtpFolder() : isFolderView(*walletView)))
        return false;
    return walletView->getPath() == path;
}

bool FolderSyncLocation::isWalletViewInLocation(WalletView* walletView)
{
    if (!walletView || walletView->isIPhone() || walletView->isAndroidWireless())
        return false;
    if (!walletView->isFtpFolder() && !isFolderView(*walletView))
        return false;
    wchar_t* folder = nullptr;
    // The folder text is an array this method must free; delete[] accepts null, so no check is
    // needed.
    splitPath(walletView->getPath().c_str(), &folder, nullptr);
    const bool inLocation = folder && getLocation() == folder;
    delete[] folder;
    return inLocation;
}

bool FolderSyncLocation::isAvailable(const std::wstring& walletPath, SyncLinkInfo& linkInfo, const RunLocations& run,
                                     Log& log)
{
    // For folder "/w" and wallet "/w/Home.wlt" both paths are the same file.
    if (folderRemotePath(getLocation(), walletPath) == walletPath) {
        log.logCannotSyncWithItself(walletPath.c_str(), getLocation().c_str());
        linkInfo.state = kLinkSkipped;
        return false;
    }
    if (isFtpAddress(skipTabs(getLocation())) && !run.ftpViews.createWalletView) {
        log.logMessage(kLogError, 1, 100, getLocation());
        // Failed and not skipped, because a run that has FTP views can still sync this link.
        linkInfo.state = kLinkFailed;
        return false;
    }
    return true;
}

} // namespace Sync
