/*
 * Takes a cloud wallet from the account's list to a local file and announces it with walletHere.
 * The path is listing, choice, password check where the wallet has one, folder choice, then
 * fetching, unless the file is already there. Each step starts the next from a completion wrapped
 * by the wizard's guarded, and most failures end the wizard through cancelSetupWithError. The
 * steps share the last listing, the chosen wallet and its local file name, so chooseCloudWallet
 * has to run before the password or folder steps.
 */
#include "syncui/wizards/CloudWalletFetchFlow.h"

#include "appkit/Alert.h"
#include "appkit/BookmarkController.h"
#include "appkit/FilePanel.h"
#include "appkit/FolderUtilities.h"
#include "base/QtStrings.h"
#include "sync/locations/Target.h"
#include "sync/setup/SyncSetup.h"
#include "synclocations/clouddrive/app/CloudCacheError.h"
#include "syncui/manager/CloudWalletLinks.h"
#include "syncui/manager/SyncSetupDelegate.h"
#include "syncui/wizards/CloudAccountFlow.h"
#include "syncui/wizards/CloudServiceSyncSetupWindow.h"
#include "syncui/wizards/CloudWizardService.h"
#include "syncui/wizards/CloudWizardSteps.h"
#include "syncui/wizards/cloudpages/CloudPasswordPage.h"
#include "syncui/wizards/cloudpages/CloudWalletsPage.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QPointer>
#include <QUrl>

namespace {

// Uses one fixed translation context, so the strings are looked up under the wizard's name and not
// under this class's.
QString text(const char* source) { return QCoreApplication::translate("CloudServiceSyncSetup", source); }

} // namespace

CloudWalletFetchFlow::CloudWalletFetchFlow(CloudWizardSteps& wizard, CloudWizardService& service,
                                           const CloudAccountFlow& account)
    : m_wizard(wizard), m_service(service), m_account(account)
{}

CloudWalletFetchFlow::~CloudWalletFetchFlow() { wipeString(m_passwordForSync); }

// To be called once for a window: a second call would connect the buttons again, and each press
// would be handled twice.
void CloudWalletFetchFlow::connectPages(CloudServiceSyncSetupWindow& window)
{
    connect(window.cloudWallets, &CloudWalletsPage::nextClicked, this,
            &CloudWalletFetchFlow::pressedCloudWalletsNextButton);
    connect(window.password, &CloudPasswordPage::nextClicked, this, &CloudWalletFetchFlow::pressedPasswordNextButton);
}

void CloudWalletFetchFlow::showCloudWallets()
{
    m_service.requestCloudWalletList(
        m_account.account(),
        m_wizard.guarded(CloudWizardService::ListCompletion([this](uint32_t result, const Error& error,
                                                                   const QStringList& names) {
            // Tested before the general failure, because lost authorization is passed on as a
            // signal and shows neither an error nor the previous page.
            if (result == kCloudCacheNotAuthorized) {
                emit accountNotAuthorized();
                return;
            }
            if (result != kCloudCacheSuccess) {
                // A failure may come without an error; the wizard then goes back without a
                // message.
                if (error)
                    m_wizard.presentError(*error);
                m_wizard.returnToPreviousTab();
                return;
            }
            // Stored before the page is filled, since the availability check handed to setWallets
            // looks names up in this list.
            m_candidateCloudWallets = names;
            if (names.isEmpty()) {
                m_wizard.showAlert(text("No Wallets"),
                                   text("There are no wallets to set up.  Either there are no wallets present or all "
                                        "the wallets are already set up to sync."),
                                   text("OK"));
                // The wizard may have been closed while the alert was up, so its pages are tested
                // before going back.
                if (m_wizard.pages())
                    m_wizard.returnToPreviousTab();
                return;
            }
            m_wizard.pages()->cloudWallets->setWallets(
                names, [this](const QString& name) { return isWalletAvailableToSync(name); });
            m_wizard.showCloudServiceSetupTab(CloudWizardSteps::kCloudWalletsPage);
        })));
    m_wizard.showCloudServiceSetupTab(CloudWizardSteps::kWaitingPage);
}

// Refuses a name missing from the last listing, a missing account, and a wallet already linked
// under this account's kind and location. The same name in another account does not count.
bool CloudWalletFetchFlow::isWalletAvailableToSync(const QString& name) const
{
    const std::shared_ptr<Target>& account = m_account.account();
    return m_candidateCloudWallets.contains(name) && account &&
           !m_wizard.syncSetup().targetQuickList().isCloudWallet(name, account->kind(), account->location());
}

void CloudWalletFetchFlow::pressedCloudWalletsNextButton()
{
    const QString name = m_wizard.pages()->cloudWallets->selectedWallet();
    // Checked again at the press, so a wallet that is listed but already linked brings up the
    // warning and goes no further.
    if (name.isNull() || !isWalletAvailableToSync(name)) {
        m_wizard.pages()->cloudWallets->showWarning();
        return;
    }
    chooseCloudWallet(name);
}

// Settles the wallet and its local file name for all later steps. For an account that is not a
// folder only the last extension changes: "My.Home.zip" is saved as "My.Home.wlt".
void CloudWalletFetchFlow::chooseCloudWallet(const QString& name)
{
    m_cloudWallet = m_service.makeCloudWallet(m_account.account(), name);
    // A plain wallet file of a folder keeps its name.
    m_walletFileName = m_service.folderAccount() ? name : QFileInfo(name).completeBaseName() + QStringLiteral(".wlt");
    // Without a container there is no password to ask about, so the folder is chosen next, with a
    // null password.
    if (!m_cloudWallet) {
        askForWalletLocation(QString());
        return;
    }
    // Undone at the start of completeCheckingForNoPasswordCloudWallet, whatever the answer.
    m_wizard.pages()->cloudWallets->showChecking(true);
    m_cloudWallet->doesCloudWalletHavePasswordWithCompletion(
        m_wizard.guarded(CloudWalletProtocol::Answer([this](bool hasPassword, const Error& error) {
            completeCheckingForNoPasswordCloudWallet(hasPassword, error);
        })));
}

void CloudWalletFetchFlow::completeCheckingForNoPasswordCloudWallet(bool hasPassword, const Error& error)
{
    m_wizard.pages()->cloudWallets->showChecking(false);
    // A "no" has two meanings: with an error the check failed and the wizard ends, without one the
    // wallet simply has no password.
    if (!hasPassword) {
        if (error)
            m_wizard.cancelSetupWithError(error);
        else
            askForWalletLocation(QString());
        return;
    }
    // The password page is shown only once the hint has arrived, and a failed hint ends the
    // wizard.
    m_cloudWallet->getHintWithCompletion(
        m_wizard.guarded(CloudWalletProtocol::HintAnswer([this](const QString& hint, const Error& hintError) {
            if (hintError) {
                m_wizard.cancelSetupWithError(hintError);
                return;
            }
            // The page shows the name without its extension, "Home" for "Home.wlt".
            m_wizard.pages()->password->setWallet(QFileInfo(m_walletFileName).completeBaseName(), hint);
            m_wizard.showCloudServiceSetupTab(CloudWizardSteps::kPasswordPage);
        })));
}

void CloudWalletFetchFlow::pressedPasswordNextButton()
{
    // A second press during a check is ignored, as is one after the wallet was let go.
    if (m_checkingPassword || !m_cloudWallet)
        return;
    m_checkingPassword = true;
    CloudPasswordPage& page = *m_wizard.pages()->password;
    page.setChecking(true);
    QString password = page.password();
    m_cloudWallet->isPasswordValid(password, m_wizard.guarded(CloudWalletProtocol::Answer(
                                                 [this, password](bool valid, const Error& error) mutable {
                                                     // The flag and the page are reset before the
                                                     // branches, because askForWalletLocation opens a
                                                     // modal panel and the others may leave the page.
                                                     m_checkingPassword = false;
                                                     m_wizard.pages()->password->setChecking(false);
                                                     // Validity is looked at first, then the error; only
                                                     // a "no" without an error means a wrong password and
                                                     // lets the user try again.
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

// The user picks only the folder; the file name was settled by chooseCloudWallet. A null password
// means that the wallet had none to check.
void CloudWalletFetchFlow::askForWalletLocation(const QString& password)
{
    FilePanel panel;
    panel.kind = FilePanel::Kind::Open;
    panel.canChooseDirectories = true;
    panel.canChooseFiles = false;
    panel.prompt = text("Choose");
    panel.message = text("Please choose the location where the downloaded wallet will be saved.");
    panel.title = panel.message;
    // Where the user keeps documents, not wherever the program was started from.
    panel.directory = FolderUtilities::DocumentsFolder();
    panel.parentWindow = m_wizard.pages();
    // The flow ends with the wizard, which the panel's modal loop may close.
    const QPointer<CloudWalletFetchFlow> self(this);
    // The panel may ask after the flow is gone, and the folder is then refused without touching
    // any member.
    panel.validate = [self](const QString& folder) { return self && self->acceptFolder(folder); };
    const QString folder = panel.run();
    // self is tested first: m_wizard is a member and must not be read once the flow has been
    // destroyed.
    if (!self || !m_wizard.pages())
        return;
    if (folder.isNull()) {
        // A container given up ends the wizard; a folder's list of plain files stays.
        if (!m_service.folderAccount())
            m_wizard.cancelSetup();
        return;
    }
    urlChosenForWallet(QDir(folder).filePath(m_walletFileName), password);
}

// At once when the folder holds no such file; otherwise only when the user wants to sync with the
// file there and, should that file sync with another cloud account than this one, to turn that link
// off (it is turned off then).
bool CloudWalletFetchFlow::acceptFolder(const QString& folder)
{
    // Built exactly as askForWalletLocation builds the final path, so the questions concern the
    // very file that will be used.
    const QString path = QDir(folder).filePath(m_walletFileName);
    if (!QFileInfo::exists(path))
        return true;
    const auto ask = [this](const QString& title, const QString& message) {
        // Only the first button is a yes; any other way out of the alert refuses the folder.
        return m_wizard.showAlert(title, message, text("Yes"), text("No")) == Alert::firstButtonReturn;
    };
    if (!ask(text("Use Existing File?"), text("A wallet file with the same name already exists in this location. Do "
                                              "you want to sync with the existing file?")))
        return false;
    SyncSetup& setup = m_wizard.syncSetup();
    const Target* account = m_account.account().get();
    std::optional<WalletTargetLink> link = getCloudWalletTargetLinkSyncingWithWallet(setup, path);
    // Nothing more to ask when the file has no cloud link, no account is set, or the link already
    // points to this account's location.
    if (!link || !account || link->target->location() == account->location())
        return true;
    const QString oldName = link->target->name();
    if (!ask(text("Already Syncing With Cloud Account"),
             text("The wallet '%1' can only be set up to sync with one Cloud Sync account. It is already syncing with "
                  "%2.\r\n\r\nWould you like to turn off syncing with %3 and turn on syncing with %4?")
                 .arg(QFileInfo(path).fileName(), oldName, oldName, account->name())))
        return false;
    // Reached only after both questions were answered with yes. The old link is changed here,
    // while the folder is still being validated, so it is already off when the panel returns.
    setup.walletTargetLinks().setDirection(3, &*link, &syncui::SyncSetupDelegate::sharedDelegate());
    return true;
}

void CloudWalletFetchFlow::urlChosenForWallet(const QString& path, const QString& password)
{
    // The first sync opens the file here with the cloud wallet's password: an existing file, or the
    // plain wallet file copied from a folder.
    wipeString(m_passwordForSync);
    // Kept before the two ways part, so it is set for a file already there and for a fetched one
    // alike, and can be read when walletHere is emitted.
    m_passwordForSync = password;
    // A file already there is used as it is: nothing is fetched and its contents are not replaced.
    if (QFileInfo::exists(path)) {
        finishUrlChosenForWallet(path);
        return;
    }
    // m_cloudWallet is null here for a wallet without a container, so the service is also given
    // the file name to go by.
    m_service.fetchWallet(m_cloudWallet, m_walletFileName, path, password,
                          m_wizard.guarded(CloudWalletProtocol::Answer([this, path](bool ok, const Error& error) {
                              if (ok)
                                  finishUrlChosenForWallet(path);
                              else
                                  m_wizard.cancelSetupWithError(error);
                          })));
}

void CloudWalletFetchFlow::finishUrlChosenForWallet(const QString& path)
{
    BookmarkController().saveBookmarkOfSecureUrl(QUrl::fromLocalFile(path));
    // Let go before the signal, so a late press on the password page finds no wallet and does
    // nothing.
    m_cloudWallet.reset();
    // Comes last, because a receiver may move the wizard on or end it, and no member is used
    // afterwards.
    emit walletHere(path);
}
