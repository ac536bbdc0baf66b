/*
 * Carries a wallet from iCloud into a working copy and back during a sync run, then clears away
 * the conflict versions. prepare() finds out whether the file is there, fetch() copies it in,
 * store() moves it out, and finish() ends with the versions. A failing step throws SyncExceptionEx
 * with its own code: 223 for the existence check, 222 for copying in, 221 for moving out and 225
 * for removing versions.
 */
#include "synclocations/icloud/iCloudWalletView.h"

#include "base/PathUtils.h"
#include "sync/log/SyncException.h"
#include "sync/log/SyncQaLog.h"
#include "synclocations/icloud/iCloudClient.h"
#include "synclocations/icloud/iCloudDriveFolder.h"
#include "synclocations/icloud/iCloudFileError.h"
#include "synclocations/icloud/iCloudFileVersion.h"

#include <QFileInfo>
#include <QString>

#include <optional>

namespace Sync {

iCloudWalletView::iCloudWalletView(TandrelSyncContext& context, const wchar_t* locationName,
                                   const std::wstring& walletPath, ObjectHolder<iCloudClient> client)
    : WorkingCopyView(context, locationName), m_walletPath(walletPath), m_client(std::move(client))
{}

iCloudWalletView::~iCloudWalletView() = default;

std::wstring iCloudWalletView::fileName() const { return getFileNamePart(m_walletPath.c_str()); }

std::wstring iCloudWalletView::getDisplayName() { return formatDisplayName(fileName()); }

std::wstring iCloudWalletView::getWalletName()
{
    if (m_walletPath.empty())
        return WorkingCopyView::getWalletName();
    std::wstring name = fileName();
    name.push_back(L'\0');
    removeExtension(name.data());
    // The extension is cut off inside the buffer, so the string is built again from its C text,
    // which ends at the first null: "Home.wlt" gives "Home".
    return name.c_str();
}

std::wstring iCloudWalletView::getLocationDetail()
{
    const QString folder = iCloudDriveFolder::path();
    if (QFileInfo(folder).isDir()) {
        // The folder's identity file names the account whose iCloud Drive it holds now.
        const iCloudClient* client = m_client.get();
        const QString setUpWith = client ? client->token() : QString();
        const QString current = iCloudClient::iCloudIdentity();
        // With either token unknown there is no proof of another account, so the base class's text
        // is used.
        if (setUpWith.isEmpty() || current.isEmpty() || setUpWith == current)
            return WorkingCopyView::getLocationDetail();
        return QStringLiteral("The iCloud Drive folder at %1, which the setting \"%2\" names, now holds another iCloud "
                              "account than the one this location was set up with, so Kestrin does not sync with it. "
                              "Set up iCloud again to sync with that account.")
            .arg(folder, iCloudDriveFolder::preferenceKey)
            .toStdWString();
    }
    return QStringLiteral("There is no iCloud Drive folder at %1, where the setting \"%2\" expects it, so iCloud is "
                          "off. Kestrin syncs with iCloud again once the folder is there.")
        .arg(folder, iCloudDriveFolder::preferenceKey)
        .toStdWString();
}

void iCloudWalletView::prepare()
{
    if (m_prepared)
        return;
    // Set before the client is asked, so a second call does not repeat the question even if the
    // first one threw.
    m_prepared = true;
    m_canCreateAnswer = false;
    m_existsAnswer = false;
    iCloudClient* client = m_client.get();
    // Without a client or an accessible account both answers stay false, and nothing is thrown.
    if (!client || !client->isiCloudAccessible())
        return;
    m_canCreateAnswer = true;
    std::optional<ErrorObject> error;
    m_existsAnswer = client->doesFileExistOniCloud(QString::fromStdWString(fileName()), &error);
    // A file that is simply absent comes back false without an error; the exception is for a
    // question that could not be answered.
    if (!m_existsAnswer && error)
        throw SyncExceptionEx(223, iCloudErrorText(error).c_str());
}

void iCloudWalletView::fetch(bool mustExist)
{
    try {
        copyFromRemote();
    } catch (const SyncExceptionEx&) {
        // When the file may be missing, a failed copy is dropped. m_downloaded is still false
        // then, so a later call tries again.
        if (mustExist)
            throw;
    }
}

void iCloudWalletView::store() { copyToRemote(); }

bool iCloudWalletView::copyFromRemote(const std::wstring& iCloudName)
{
    // Copying a second time would overwrite what has been merged into the working copy since. A
    // different name passed later has no effect either.
    if (m_downloaded)
        return true;
    makeTempCopyPath();
    SyncQaLog& qaLog = SyncQaLog::instance();
    const std::wstring location = getLocationPath();
    qaLog.logCopyingWalletFromRemote(location.c_str());
    std::optional<ErrorObject> error;
    const QString name = QString::fromStdWString(iCloudName.empty() ? fileName() : iCloudName);
    if (!m_client || !m_client.get()->copyiCloudFile(name, QString::fromStdWString(m_path), &error))
        throw SyncExceptionEx(222, iCloudErrorText(error).c_str());
    qaLog.logFinishedCopyingWallet();
    m_downloaded = true;
    m_fetched = true;
    return true;
}

bool iCloudWalletView::copyToRemote(const std::wstring& iCloudName)
{
    SyncQaLog& qaLog = SyncQaLog::instance();
    qaLog.logCopyingWalletToRemote(m_walletPath.c_str());
    std::optional<ErrorObject> error;
    const QString name = QString::fromStdWString(iCloudName.empty() ? fileName() : iCloudName);
    if (!m_client || !m_client.get()->moveFileAtUrl(QString::fromStdWString(m_path), name, &error))
        throw SyncExceptionEx(221, iCloudErrorText(error).c_str());
    qaLog.logFinishedCopyingWallet();
    return true;
}

void iCloudWalletView::finish()
{
    // The working copy goes back first. If that throws, the versions are not touched and their
    // content is still in iCloud.
    WorkingCopyView::finish();
    resolveVersions();
}

void iCloudWalletView::resolveVersions()
{
    Versions versions;
    // Emptying the member first means that a repeated call finds nothing to do, even after this
    // one threw.
    versions.swap(m_versionsToResolve);
    for (const std::shared_ptr<iCloudFileVersion>& version : versions)
        version->setResolved(true);
    bool anyFailed = false;
    // One failed removal does not stop the others; it is reported once, after the loop.
    for (const std::shared_ptr<iCloudFileVersion>& version : versions) {
        std::optional<ErrorObject> error;
        if (!version->removeAndReturnError(&error))
            anyFailed = true;
    }
    if (anyFailed)
        throw SyncExceptionEx(225);
}

} // namespace Sync
