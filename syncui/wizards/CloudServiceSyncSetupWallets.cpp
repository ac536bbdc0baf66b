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
#include "synclocations/clouddrive/app/CloudServiceCache.h"
#include "synclocations/clouddrive/app/CloudServiceCloudWallet.h"
#include "syncui/manager/CloudWalletLinks.h"
#include "syncui/manager/SyncSetupDelegate.h"
#include "ui_CloudServiceSyncSetup.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardItemModel>
#include <QUrl>

namespace {

// The file name with its extension replaced.
QString withExtension(const QString& path, const QString& extension)
{
    const QFileInfo info(path);
    const QString base = info.completeBaseName();
    const QString folder = info.path();
    return (path.contains(u'/') ? folder + u'/' : QString()) + base + u'.' + extension;
}

} // namespace

void CloudServiceSyncSetupController::pressedChooseWalletNextButton()
{
    if (!ui().chooseWalletSelectOpenWalletButton->isChecked()) {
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
    if (!m_cloudServiceCache)
        m_cloudServiceCache = CloudServiceCache::createCloudServiceCacheWithTargetClass(
            m_cloudTargetClass, std::dynamic_pointer_cast<CloudTarget>(m_selectedTarget));
    if (!m_cloudServiceCache) {
        completion(kCloudCacheException, CloudCacheError(kCloudCacheException, serviceName()), {});
        return;
    }
    m_cloudServiceCache->getCloudWalletList(std::dynamic_pointer_cast<CloudTarget>(m_selectedTarget),
                                            std::move(completion));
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
            fillCloudWalletsTable();
            showCheckingCloud(false);
            ui().cloudWalletsWarningTextField->hide();
            showCloudServiceSetupTab(kCloudWalletsPage);
        })));
    showCloudServiceSetupTab(kWaitingPage);
}

void CloudServiceSyncSetupController::fillCloudWalletsTable()
{
    m_walletsModel->clear();
    for (const QString& name : m_candidateCloudWallets) {
        auto* row = new QStandardItem(name);
        row->setEditable(false);
        if (!isWalletAvailableToSync(name))
            row->setFlags(row->flags() & ~(Qt::ItemIsEnabled | Qt::ItemIsSelectable));
        m_walletsModel->appendRow(row);
    }
}

bool CloudServiceSyncSetupController::isWalletAvailableToSync(const QString& name) const
{
    return m_candidateCloudWallets.contains(name) && m_selectedTarget &&
           !m_syncSetup->targetQuickList().isCloudWallet(name, m_selectedTarget->kind(), m_selectedTarget->location());
}

void CloudServiceSyncSetupController::showCheckingCloud(bool shown)
{
    ui().cloudProgressIndicator->setVisible(shown);
    ui().checkingCloudTextField->setVisible(shown);
}

std::shared_ptr<CloudWalletProtocol> CloudServiceSyncSetupController::makeCloudWallet(const QString& name)
{
    if (!m_cloudServiceCache)
        return nullptr;
    return m_cloudServiceCache->createCloudWalletWithName(name);
}

void CloudServiceSyncSetupController::pressedCloudWalletsNextButton()
{
    const QModelIndexList rows = ui().cloudWalletsTableView->selectionModel()->selectedRows();
    const int row = rows.isEmpty() ? -1 : rows.first().row();
    if (row < 0 || row >= m_candidateCloudWallets.size() || !isWalletAvailableToSync(m_candidateCloudWallets[row])) {
        ui().cloudWalletsWarningTextField->show();
        return;
    }
    cloudWalletChosen(m_candidateCloudWallets[row]);
}

void CloudServiceSyncSetupController::cloudWalletChosen(const QString& name)
{
    m_cloudWallet = makeCloudWallet(name);
    m_walletFileName = QFileInfo(name).completeBaseName() + QStringLiteral(".wlt");
    if (!m_cloudWallet) {
        cancelSetupWithError(CloudCacheError(kCloudCacheException, serviceName()));
        return;
    }
    showCheckingCloud(true);
    m_cloudWallet->doesCloudWalletHavePasswordWithCompletion(
        guarded(CloudWalletProtocol::Answer([this](bool hasPassword, const Error& error) {
            completeCheckingForNoPasswordCloudWallet(hasPassword, error);
        })));
}

void CloudServiceSyncSetupController::completeCheckingForNoPasswordCloudWallet(bool hasPassword, const Error& error)
{
    showCheckingCloud(false);
    if (!hasPassword) {
        if (error)
            cancelSetupWithError(error);
        else
            promptForWalletLocation(QString());
        return;
    }
    ui().passwordWalletNameField->setText(QFileInfo(m_walletFileName).completeBaseName());
    m_cloudWallet->getHintWithCompletion(
        guarded(CloudWalletProtocol::HintAnswer([this](const QString& hint, const Error& hintError) {
            if (hintError) {
                cancelSetupWithError(hintError);
                return;
            }
            ui().passwordHintValueTextField->setText(hint);
            ui().passwordHintValueTextField->setVisible(!hint.isEmpty());
            ui().passwordHintLabelTextField->setVisible(!hint.isEmpty());
            showCloudServiceSetupTab(kPasswordPage);
        })));
}

void CloudServiceSyncSetupController::pressedPasswordNextButton()
{
    if (m_checkingPassword || !m_cloudWallet)
        return;
    m_checkingPassword = true;
    ui().passwordProgressIndicator->show();
    QString password = ui().passwordWalletPasswordTextField->text();
    m_cloudWallet->isPasswordValid(
        password, guarded(CloudWalletProtocol::Answer([this, password](bool valid, const Error& error) mutable {
            m_checkingPassword = false;
            ui().passwordProgressIndicator->hide();
            if (valid)
                promptForWalletLocation(password);
            else if (error)
                cancelSetupWithError(error);
            else
                ui().passwordWarningTextField->show();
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
    panel.validate = [self](const QString& folder) { return self && self->validateFolder(folder); };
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

bool CloudServiceSyncSetupController::validateFolder(const QString& folder)
{
    const QString path = QDir(folder).filePath(m_walletFileName);
    if (!QFileInfo::exists(path))
        return true;
    const int answer =
        showAlert(QCoreApplication::translate("CloudServiceSyncSetup", "Use Existing File?"),
                  QCoreApplication::translate("CloudServiceSyncSetup",
                                              "A wallet file with the same name already exists in this location. Do "
                                              "you want to sync with the existing file?"),
                  QCoreApplication::translate("CloudServiceSyncSetup", "Yes"),
                  QCoreApplication::translate("CloudServiceSyncSetup", "No"));
    if (answer != 1000)
        return false;
    std::optional<WalletTargetLink> linkToTurnOff;
    if (!confirmSyncWithWallet(path, &linkToTurnOff))
        return false;
    if (linkToTurnOff)
        m_syncSetup->walletTargetLinks().setDirection(3, &*linkToTurnOff, &syncui::SyncSetupDelegate::sharedDelegate());
    return true;
}

bool CloudServiceSyncSetupController::confirmSyncWithWallet(const QString& walletPath,
                                                            std::optional<WalletTargetLink>* linkToTurnOff)
{
    const std::optional<WalletTargetLink> link = getCloudWalletTargetLinkSyncingWithWallet(*m_syncSetup, walletPath);
    if (!link || !m_selectedTarget || link->target->location() == m_selectedTarget->location())
        return true;
    const QString oldName = link->target->name();
    const int answer =
        showAlert(tr("Already Syncing With Cloud Account"),
                  tr("The wallet '%1' can only be set up to sync with one Cloud Sync account. It is already syncing "
                     "with %2.\r\n\r\nWould you like to turn off syncing with %3 and turn on syncing with %4?")
                      .arg(QFileInfo(walletPath).fileName(), oldName, oldName, m_selectedTarget->name()),
                  tr("Yes"), tr("No"));
    if (answer != 1000)
        return false;
    *linkToTurnOff = link;
    return true;
}

void CloudServiceSyncSetupController::extractCloudWallet(const QString& walletPath, const QString& password,
                                                         CloudWalletProtocol::Answer completion)
{
    auto* cloudWallet = dynamic_cast<CloudServiceCloudWallet*>(m_cloudWallet.get());
    if (!cloudWallet) {
        completion(false, std::nullopt);
        return;
    }
    const QString extracted = extractionPathFor(cloudWallet->downloadedCloudWalletPath());
    cloudWallet->extractWalletToFile(extracted, password,
                                     [extracted, walletPath, completion](bool ok, const Error& error) {
                                         if (!ok) {
                                             QFile::remove(extracted);
                                             completion(false, error);
                                             return;
                                         }
                                         const Error moveError = moveExtractedWallet(extracted, walletPath);
                                         completion(!moveError, moveError);
                                     });
}

QString CloudServiceSyncSetupController::extractionPathFor(const QString& downloadedPath)
{
    return withExtension(downloadedPath, QStringLiteral("wlt"));
}

CloudServiceSyncSetupController::Error
CloudServiceSyncSetupController::moveExtractedWallet(const QString& extractedPath, const QString& walletPath)
{
    QFile file(extractedPath);
    if (file.rename(walletPath))
        return std::nullopt;
    const ErrorObject moveError(
        QStringLiteral("NSCocoaErrorDomain"), 512,
        {{ErrorObject::localizedDescriptionKey,
          QCoreApplication::translate("CloudServiceSyncSetup", "The wallet could not be moved to %1: %2")
              .arg(walletPath, file.errorString())}});
    QFile::remove(extractedPath);
    return moveError;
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
