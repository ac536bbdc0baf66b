// The wizard's choice of wallet: the open one, or a cloud wallet of the account with its password,
// unpacked into a folder the user chooses.
#include "syncui/wizards/CloudServiceSyncSetupController.h"

#include "appkit/BookmarkController.h"
#include "appkit/FilePanel.h"
#include "base/QtStrings.h"
#include "sync/CloudTarget.h"
#include "sync/SyncSetup.h"
#include "sync/Target.h"
#include "synclocations/clouddrive/app/CloudCacheError.h"
#include "syncui/manager/CloudWalletLinks.h"
#include "syncui/wizards/CloudServiceSyncSetupWindow.h"
#include "syncui/wizards/CloudWalletExtraction.h"
#include "syncui/wizards/CloudWalletFolder.h"
#include "syncui/wizards/cloudpages/CloudChooseWalletPage.h"
#include "syncui/wizards/cloudpages/CloudPasswordPage.h"
#include "syncui/wizards/cloudpages/CloudWalletsPage.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QUrl>

void CloudServiceSyncSetupController::pressedChooseWalletNextButton()
{
    if (!m_window->chooseWallet->syncsOpenWallet()) {
        initializeAndShowCloudWalletsPanel();
        return;
    }
    if (const std::optional<WalletTargetLink> link =
            getCloudWalletTargetLinkSyncingWithWallet(*m_syncSetup, m_walletPath)) {
        const QString targetName = link->target->name();
        showAlert(tr("Already Syncing With Cloud"),
                  tr("The wallet, %1, is already set up to sync with %2.\r\n\r\nA wallet can only sync with one Cloud "
                     "Sync account.  If you'd like to sync it with a different Cloud Sync account then use the Sync "
                     "Manager to first turn off syncing with %3.")
                      .arg(QFileInfo(m_walletPath).fileName(), targetName, targetName),
                  tr("OK"));
        return;
    }
    selectedTargetIsKnownOrNamed();
}

void CloudServiceSyncSetupController::selectedTargetIsKnownOrNamed()
{
    if (m_selectedTarget && m_syncSetup->targetQuickList().doesExistTarget(*m_selectedTarget))
        saveSetupandBeginSync();
    else
        showCloudServiceSetupTab(kLocationNamePage);
}

void CloudServiceSyncSetupController::requestCloudWalletList(
    std::function<void(uint32_t, const Error&, const QStringList&)> completion)
{
    m_service.listCloudWallets(m_selectedTarget, std::move(completion));
}

void CloudServiceSyncSetupController::initializeAndShowCloudWalletsPanel()
{
    requestCloudWalletList(guarded(std::function<void(uint32_t, const Error&, const QStringList&)>(
        [this](uint32_t result, const Error& error, const QStringList& names) {
            if (result == kCloudCacheNotAuthorized) {
                accountNotAuthorized();
                return;
            }
            if (result != kCloudCacheSuccess) {
                if (error)
                    presentError(*error);
                returnToPreviousTab();
                return;
            }
            m_candidateCloudWallets = names;
            if (names.isEmpty()) {
                showAlert(QCoreApplication::translate("CloudServiceSyncSetup", "No Wallets"),
                          QCoreApplication::translate("CloudServiceSyncSetup",
                                                      "There are no wallets to set up.  Either there are no wallets "
                                                      "present or all the wallets are already set up to sync."),
                          QCoreApplication::translate("CloudServiceSyncSetup", "OK"));
                if (m_window)
                    returnToPreviousTab();
                return;
            }
            m_window->cloudWallets->setWallets(names,
                                               [this](const QString& name) { return isWalletAvailableToSync(name); });
            showCloudServiceSetupTab(kCloudWalletsPage);
        })));
    showCloudServiceSetupTab(kWaitingPage);
}

bool CloudServiceSyncSetupController::isWalletAvailableToSync(const QString& name) const
{
    return m_candidateCloudWallets.contains(name) && m_selectedTarget &&
           !m_syncSetup->targetQuickList().isCloudWallet(name, m_selectedTarget->kind(), m_selectedTarget->location());
}

std::shared_ptr<CloudWalletProtocol> CloudServiceSyncSetupController::makeCloudWallet(const QString& name)
{
    return m_service.cloudWallet(name);
}

void CloudServiceSyncSetupController::pressedCloudWalletsNextButton()
{
    const QString name = m_window->cloudWallets->selectedWallet();
    if (name.isNull() || !isWalletAvailableToSync(name)) {
        m_window->cloudWallets->showWarning();
        return;
    }
    cloudWalletChosen(name);
}

void CloudServiceSyncSetupController::cloudWalletChosen(const QString& name)
{
    m_cloudWallet = makeCloudWallet(name);
    m_walletFileName = QFileInfo(name).completeBaseName() + QStringLiteral(".wlt");
    if (!m_cloudWallet) {
        cancelSetupWithError(CloudCacheError(kCloudCacheException, serviceName()));
        return;
    }
    m_window->cloudWallets->showChecking(true);
    m_cloudWallet->doesCloudWalletHavePasswordWithCompletion(
        guarded(CloudWalletProtocol::Answer([this](bool hasPassword, const Error& error) {
            completeCheckingForNoPasswordCloudWallet(hasPassword, error);
        })));
}

void CloudServiceSyncSetupController::completeCheckingForNoPasswordCloudWallet(bool hasPassword, const Error& error)
{
    m_window->cloudWallets->showChecking(false);
    if (!hasPassword) {
        if (error)
            cancelSetupWithError(error);
        else
            promptForWalletLocation(QString());
        return;
    }
    m_cloudWallet->getHintWithCompletion(
        guarded(CloudWalletProtocol::HintAnswer([this](const QString& hint, const Error& hintError) {
            if (hintError) {
                cancelSetupWithError(hintError);
                return;
            }
            m_window->password->setWallet(QFileInfo(m_walletFileName).completeBaseName(), hint);
            showCloudServiceSetupTab(kPasswordPage);
        })));
}

void CloudServiceSyncSetupController::pressedPasswordNextButton()
{
    if (m_checkingPassword || !m_cloudWallet)
        return;
    m_checkingPassword = true;
    m_window->password->setChecking(true);
    QString password = m_window->password->password();
    m_cloudWallet->isPasswordValid(
        password, guarded(CloudWalletProtocol::Answer([this, password](bool valid, const Error& error) mutable {
            m_checkingPassword = false;
            m_window->password->setChecking(false);
            if (valid)
                promptForWalletLocation(password);
            else if (error)
                cancelSetupWithError(error);
            else
                m_window->password->showWrongPassword();
            wipeString(password);
        })));
    wipeString(password);
}

void CloudServiceSyncSetupController::promptForWalletLocation(const QString& password)
{
    FilePanel panel;
    panel.kind = FilePanel::Kind::Open;
    panel.canChooseDirectories = true;
    panel.canChooseFiles = false;
    panel.prompt = QCoreApplication::translate("CloudServiceSyncSetup", "Choose");
    panel.message = QCoreApplication::translate(
        "CloudServiceSyncSetup", "Please choose the location where the downloaded wallet will be saved.");
    panel.title = panel.message;
    panel.parentWindow = m_window;
    const QPointer<CloudServiceSyncSetupController> self(this);
    panel.validate = [self](const QString& folder) {
        return self && acceptCloudWalletFolder(self->m_window, *self->m_syncSetup, folder, self->m_walletFileName,
                                               self->m_selectedTarget.get());
    };
    const QString folder = panel.run();
    if (!self || !m_window)
        return;
    if (folder.isNull()) {
        folderPanelCancelled();
        return;
    }
    urlChosenForWallet(QDir(folder).filePath(m_walletFileName), password);
}

void CloudServiceSyncSetupController::folderPanelCancelled() { cancelSetup(); }

void CloudServiceSyncSetupController::extractCloudWallet(const QString& walletPath, const QString& password,
                                                         CloudWalletProtocol::Answer completion)
{
    extractCloudServiceWallet(m_cloudWallet.get(), walletPath, password, std::move(completion));
}

void CloudServiceSyncSetupController::urlChosenForWallet(const QString& path, const QString& password)
{
    m_walletPath = path;
    if (QFileInfo::exists(path)) {
        // The first sync opens the existing file with the cloud wallet's password.
        m_passwordForSync = password;
        finishUrlChosenForWallet(path);
        return;
    }
    extractCloudWallet(path, password, guarded(CloudWalletProtocol::Answer([this, path](bool ok, const Error& error) {
                           if (ok)
                               finishUrlChosenForWallet(path);
                           else
                               cancelSetupWithError(error);
                       })));
}

void CloudServiceSyncSetupController::finishUrlChosenForWallet(const QString& path)
{
    BookmarkController().saveBookmarkOfSecureUrl(QUrl::fromLocalFile(path));
    m_cloudWallet.reset();
    selectedTargetIsKnownOrNamed();
}
