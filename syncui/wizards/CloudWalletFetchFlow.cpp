#include "syncui/wizards/CloudWalletFetchFlow.h"

#include "appkit/BookmarkController.h"
#include "appkit/FilePanel.h"
#include "base/QtStrings.h"
#include "synclocations/clouddrive/app/CloudCacheError.h"
#include "syncui/wizards/CloudServiceSyncSetupWindow.h"
#include "syncui/wizards/CloudWalletFolder.h"
#include "syncui/wizards/CloudWizardSteps.h"
#include "syncui/wizards/cloudpages/CloudPasswordPage.h"
#include "syncui/wizards/cloudpages/CloudWalletsPage.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QPointer>
#include <QUrl>

CloudWalletFetchFlow::CloudWalletFetchFlow(CloudWizardSteps& wizard) : m_wizard(wizard) {}

CloudWalletFetchFlow::~CloudWalletFetchFlow() = default;

void CloudWalletFetchFlow::connectPages(CloudServiceSyncSetupWindow& window)
{
    connect(window.cloudWallets, &CloudWalletsPage::nextClicked, this,
            &CloudWalletFetchFlow::pressedCloudWalletsNextButton);
    connect(window.password, &CloudPasswordPage::nextClicked, this, &CloudWalletFetchFlow::pressedPasswordNextButton);
}

void CloudWalletFetchFlow::showCloudWallets()
{
    CloudWizardSteps& wizard = m_wizard;
    wizard.service().requestCloudWalletList(wizard.guarded(
        std::function<void(uint32_t, const Error&, const QStringList&)>([&wizard](uint32_t result, const Error& error,
                                                                                  const QStringList& names) {
            if (result == kCloudCacheNotAuthorized) {
                wizard.accountNotAuthorized();
                return;
            }
            if (result != kCloudCacheSuccess) {
                if (error)
                    wizard.presentError(*error);
                wizard.returnToPreviousTab();
                return;
            }
            wizard.state().candidateCloudWallets = names;
            if (names.isEmpty()) {
                wizard.showAlert(
                    QCoreApplication::translate("CloudServiceSyncSetup", "No Wallets"),
                    QCoreApplication::translate("CloudServiceSyncSetup",
                                                "There are no wallets to set up.  Either there are no wallets "
                                                "present or all the wallets are already set up to sync."),
                    QCoreApplication::translate("CloudServiceSyncSetup", "OK"));
                if (wizard.pages())
                    wizard.returnToPreviousTab();
                return;
            }
            wizard.pages()->cloudWallets->setWallets(
                names, [&wizard](const QString& name) { return wizard.service().isWalletAvailableToSync(name); });
            wizard.showCloudServiceSetupTab(CloudWizardSteps::kCloudWalletsPage);
        })));
    wizard.showCloudServiceSetupTab(CloudWizardSteps::kWaitingPage);
}

void CloudWalletFetchFlow::pressedCloudWalletsNextButton()
{
    const QString name = m_wizard.pages()->cloudWallets->selectedWallet();
    if (name.isNull() || !m_wizard.service().isWalletAvailableToSync(name)) {
        m_wizard.pages()->cloudWallets->showWarning();
        return;
    }
    m_wizard.cloudWalletChosen(name);
}

void CloudWalletFetchFlow::chooseCloudWallet(const QString& name)
{
    m_cloudWallet = m_wizard.service().makeCloudWallet(name);
    m_wizard.state().walletFileName = QFileInfo(name).completeBaseName() + QStringLiteral(".wlt");
    if (!m_cloudWallet) {
        m_wizard.cancelSetupWithError(CloudCacheError(kCloudCacheException, m_wizard.service().serviceName()));
        return;
    }
    m_wizard.pages()->cloudWallets->showChecking(true);
    m_cloudWallet->doesCloudWalletHavePasswordWithCompletion(
        m_wizard.guarded(CloudWalletProtocol::Answer([this](bool hasPassword, const Error& error) {
            completeCheckingForNoPasswordCloudWallet(hasPassword, error);
        })));
}

void CloudWalletFetchFlow::completeCheckingForNoPasswordCloudWallet(bool hasPassword, const Error& error)
{
    m_wizard.pages()->cloudWallets->showChecking(false);
    if (!hasPassword) {
        if (error)
            m_wizard.cancelSetupWithError(error);
        else
            askForWalletLocation(QString());
        return;
    }
    m_cloudWallet->getHintWithCompletion(
        m_wizard.guarded(CloudWalletProtocol::HintAnswer([this](const QString& hint, const Error& hintError) {
            if (hintError) {
                m_wizard.cancelSetupWithError(hintError);
                return;
            }
            m_wizard.pages()->password->setWallet(QFileInfo(m_wizard.state().walletFileName).completeBaseName(), hint);
            m_wizard.showCloudServiceSetupTab(CloudWizardSteps::kPasswordPage);
        })));
}

void CloudWalletFetchFlow::pressedPasswordNextButton()
{
    if (m_checkingPassword || !m_cloudWallet)
        return;
    m_checkingPassword = true;
    CloudPasswordPage& page = *m_wizard.pages()->password;
    page.setChecking(true);
    QString password = page.password();
    m_cloudWallet->isPasswordValid(password, m_wizard.guarded(CloudWalletProtocol::Answer(
                                                 [this, password](bool valid, const Error& error) mutable {
                                                     m_checkingPassword = false;
                                                     m_wizard.pages()->password->setChecking(false);
                                                     if (valid)
                                                         askForWalletLocation(password);
                                                     else if (error)
                                                         m_wizard.cancelSetupWithError(error);
                                                     else
                                                         m_wizard.pages()->password->showWrongPassword();
                                                     wipeString(password);
                                                 })));
    wipeString(password);
}

void CloudWalletFetchFlow::askForWalletLocation(const QString& password)
{
    FilePanel panel;
    panel.kind = FilePanel::Kind::Open;
    panel.canChooseDirectories = true;
    panel.canChooseFiles = false;
    panel.prompt = QCoreApplication::translate("CloudServiceSyncSetup", "Choose");
    panel.message = QCoreApplication::translate(
        "CloudServiceSyncSetup", "Please choose the location where the downloaded wallet will be saved.");
    panel.title = panel.message;
    panel.parentWindow = m_wizard.pages();
    // The flow ends with the wizard, which the panel's modal loop may close.
    const QPointer<CloudWalletFetchFlow> self(this);
    panel.validate = [self](const QString& folder) {
        if (!self)
            return false;
        CloudWizardState& state = self->m_wizard.state();
        return acceptCloudWalletFolder(self->m_wizard.pages(), *state.syncSetup, folder, state.walletFileName,
                                       state.selectedTarget.get());
    };
    const QString folder = panel.run();
    if (!self || !m_wizard.pages())
        return;
    if (folder.isNull()) {
        m_wizard.folderPanelCancelled();
        return;
    }
    urlChosenForWallet(QDir(folder).filePath(m_wizard.state().walletFileName), password);
}

void CloudWalletFetchFlow::urlChosenForWallet(const QString& path, const QString& password)
{
    m_wizard.state().walletPath = path;
    if (QFileInfo::exists(path)) {
        // The first sync opens the existing file with the cloud wallet's password.
        m_wizard.state().passwordForSync = password;
        finishUrlChosenForWallet(path);
        return;
    }
    m_wizard.service().extractCloudWallet(
        path, password, m_wizard.guarded(CloudWalletProtocol::Answer([this, path](bool ok, const Error& error) {
            if (ok)
                finishUrlChosenForWallet(path);
            else
                m_wizard.cancelSetupWithError(error);
        })));
}

void CloudWalletFetchFlow::finishUrlChosenForWallet(const QString& path)
{
    BookmarkController().saveBookmarkOfSecureUrl(QUrl::fromLocalFile(path));
    m_cloudWallet.reset();
    m_wizard.selectedTargetIsKnownOrNamed();
}
