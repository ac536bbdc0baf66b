/*
 * Takes one wallet from opening to closing. Opening goes in a fixed order: file, lockout check,
 * password, format conversion, categories; a failure after the file has opened closes it again,
 * and one after the password step also drops the cached password. Closing runs its steps once,
 * guarded by m_closeAlreadyCalled, and then leaves the document to the shared document controller
 * for removal. The window is made separately and may be missing, so methods that need it test
 * m_window. As the model's host, the document keeps the tree's state across rebuilds and puts off
 * error alerts until the model's call has returned.
 */
#include "app/WalletDocument.h"

#include "app/AutomaticBackup.h"
#include "app/DeferredDeletion.h"
#include "app/EnterPasswordController.h"
#include "app/FirstCard.h"
#include "app/RecentCardsController.h"
#include "app/UpgradeWarningsController.h"
#include "app/WalletDocumentController.h"
#include "app/WalletWindow.h"
#include "app/maintenance/GetInfoController.h"
#include "app/print/PrintController.h"
#include "app/search/SearchController.h"
#include "app/search/SearchResultsModel.h"
#include "appkit/Alert.h"
#include "appkit/AppSeams.h"
#include "appkit/FolderUtilities.h"
#include "appkit/KestrinError.h"
#include "appkit/PassCache.h"
#include "appkit/UserPreferences.h"
#include "cardui/CardColumn.h"
#include "cardui/CardOptionsPanelController.h"
#include "walletmodel/WalletSecurity.h"

#include <QAction>
#include <QClipboard>
#include <QCoreApplication>
#include <QFileInfo>
#include <QGuiApplication>
#include <QTimer>

#include <cstdio>
#include <utility>

namespace {

ErrorObject unimplemented() { return ErrorObject(CocoaErrors::osStatusErrorDomain, CocoaErrors::unimplementedError); }

} // namespace

WalletDocument::WalletDocument(const ShellServices& services, QObject* parent) : QObject(parent), m_services(services)
{
    m_walletFile.setModelHost(this);
    startAutolockTimer();
    connect(this, &WalletDocument::emergencyResetKeyChanged, this, &WalletDocument::updateEPRNotification);
}

// Also covers a document that was never closed, such as one whose reading failed. Members are
// destroyed in reverse order, so m_undoManager goes before m_walletFile; the host is cleared here
// so that the wallet file cannot call back into a half-destroyed document.
WalletDocument::~WalletDocument()
{
    // The window and its tree model go before the wallet file they show.
    if (m_window)
        delete m_window;
    if (m_walletFile.isOpen())
        m_walletFile.close();
    m_walletFile.setModelHost(nullptr);
}

void WalletDocument::setFileURL(const QUrl& url)
{
    m_fileURL = url;
    if (url.isLocalFile())
        UserPreferences::setValue("DefaultWalletFile", url.toLocalFile());
}

QString WalletDocument::documentName() const { return QFileInfo(m_fileURL.toLocalFile()).fileName(); }

// Returns true only when the wallet is unlocked, in the current format and has its categories
// loaded. On false the caller still owns the document and is expected to delete it.
bool WalletDocument::readFromURL(const QUrl& url, const QString& password, ErrorObject* error)
{
    if (!url.isLocalFile()) {
        if (error)
            *error = ErrorObject(CocoaErrors::osStatusErrorDomain, CocoaErrors::fileNotFoundError);
        return false;
    }
    // Set directly rather than through setFileURL(), so a wallet that fails to open does not
    // become the remembered default. It is needed this early because the lockout alert, the
    // conversion question and the password cache all read it.
    m_fileURL = url;
    WalletError walletError;
    if (!m_walletFile.open(url.toLocalFile(), FolderUtilities::UpgradeBackupFolder(true), &walletError)) {
        if (error)
            *error = walletError;
        return false;
    }
    WalletSecurity* security = m_walletFile.security();
    const int64_t now = AppSeams::clock().now();
    if (security && security->isWalletLocked(now)) {
        // Lock start plus duration minus now. Locked at 1000 for 5 minutes and opened at 1100, the
        // wallet has 1000 + 300 - 1100 = 200 seconds left.
        showLockedOutAlert(security->lockTime() + 60 * int64_t(security->lockDuration()) - now);
        m_walletFile.close();
        if (error)
            *error = CocoaErrors::userCancelled();
        // Queued to the application object, not to this document, because the caller deletes the
        // document as soon as it sees the failure. The launch window then appears after the
        // opening has unwound.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [] {
                if (auto* controller = WalletDocumentController::shared())
                    controller->showLaunchWalletWindow();
            },
            Qt::QueuedConnection);
        return false;
    }
    if (!promptForPassword(password)) {
        m_walletFile.close();
        if (error)
            *error = CocoaErrors::userCancelled();
        return false;
    }
    // From here the password is in the application cache; a failure must not leave it there.
    bool opened = convertIfNeeded(error);
    // Categories are loaded only after a successful conversion, since the short circuit leaves
    // them alone when the user declined or the conversion failed.
    if (opened && !m_walletFile.loadCategories(&walletError)) {
        if (error)
            *error = walletError;
        opened = false;
    }
    if (!opened) {
        PassCache::appCache().removePasswordForUrl(url);
        m_walletFile.close();
    }
    return opened;
}

// The division rounds down and one is added, so the text does not promise too little: 200 seconds
// give 200 / 60 + 1 = 4 minutes, and exactly 60 give 2. From 59 seconds down the text says
// "another minute".
void WalletDocument::showLockedOutAlert(int64_t secondsLeft)
{
    const QString text =
        secondsLeft >= 60
            ? tr("This wallet is currently locked. Access to protected data is not allowed for another %1 minutes.\n\n"
                 "Please try again later.")
                  .arg(secondsLeft / 60 + 1)
            : tr("This wallet is currently locked. Access to protected data is not allowed for another minute.\n\n"
                 "Please try again later.");
    Alert::showAlertWithTitle(tr("The Wallet '%1' Is Locked").arg(documentName()), text, tr("OK"), QString());
}

// True means the file can be used as it is now, either because it was current already or because
// it has been converted. Damaged cards do not fail the conversion; they are listed for the user
// and opening goes on.
bool WalletDocument::convertIfNeeded(ErrorObject* error)
{
    if (!m_walletFile.doesRequireConversion())
        return true;
    const QString question = tr("The file '%1' was created by a previous version of Kestrin.  To use it with this "
                                "version of Kestrin, it must be converted to the current format.  Do you want to "
                                "convert this file?")
                                 .arg(m_fileURL.toLocalFile());
    const int answer = Alert::showAlertWithTitle(
        question, tr("If you choose Yes to convert this file, Kestrin will save a backup copy of the file."), tr("Yes"),
        tr("No"));
    // Any answer but Yes becomes the user-cancelled error, which the document controller does not
    // show as an alert.
    if (answer != Alert::firstButtonReturn) {
        if (error)
            *error = CocoaErrors::userCancelled();
        return false;
    }
    bool converted = false;
    QStringList damagedCards;
    WalletError conversionError;
    if (!m_walletFile.convertDatabaseToCurrentVersion(&converted, false, &damagedCards, &conversionError)) {
        Alert::showAlertWithTitle(tr("The wallet could not be upgraded."),
                                  tr("Error:  %1.").arg(conversionError.localizedDescription()), tr("OK"), QString());
        std::fprintf(stderr, "conversion failed\n");
        if (error)
            *error = conversionError;
        return false;
    }
    if (!damagedCards.isEmpty())
        UpgradeWarningsController::showUpgradeWarningPanelForDamagedCards(damagedCards);
    return true;
}

// A wallet without a password passes at once. A supplied password that is wrong is not reported;
// control falls through to the prompt. One that is right is put into the application cache here,
// under m_fileURL, which must therefore be set already.
bool WalletDocument::promptForPassword(const QString& password)
{
    if (m_walletFile.isNoPasswordWallet())
        return true;
    if (!password.isEmpty() && m_walletFile.providePassword(password)) {
        PassCache::appCache().addPassword(password, m_fileURL);
        return true;
    }
    return EnterPasswordController::shared().promptForPassword(*this);
}

bool WalletDocument::writeToURL(const QUrl&, ErrorObject*) { return true; }

// Calls the completion before returning, with the unimplemented error, and leaves the file
// untouched. An empty completion is allowed.
void WalletDocument::saveToURL(const QUrl&, const std::function<void(const std::optional<ErrorObject>&)>& completion)
{
    if (completion)
        completion(unimplemented());
}

bool WalletDocument::revertToContentsOfURL(const QUrl&, ErrorObject* error)
{
    if (error)
        *error = unimplemented();
    return false;
}

// Can be called repeatedly: an existing window is kept, and the reset-card notice is refreshed
// only when the window is first made.
void WalletDocument::makeWindowControllers()
{
    if (!m_window) {
        m_window = new WalletWindow(*this, m_services);
        updateEPRNotification();
    }
}

void WalletDocument::showWindows()
{
    makeWindowControllers();
    m_window->show();
    m_window->raise();
    m_window->activateWindow();
}

WalletObject* WalletDocument::getSelectedWalletObject() const
{
    return m_window ? m_window->selectedObject() : nullptr;
}

// False does not always mean that something went wrong: a null object clears the selection and
// also returns false. An object without a path in the tree leaves the selection as it was.
bool WalletDocument::selectWalletObject(const WalletObject* object)
{
    if (!m_window)
        return false;
    if (!object) {
        m_window->clearSelection();
        return false;
    }
    const IndexPath path = m_walletFile.indexPathOfObject(*object);
    if (path.isEmpty())
        return false;
    return m_window->selectPath(path);
}

// Prefers the recent card the window can restore. Otherwise it takes the first card found from
// category 0, the whole wallet, and finds its object among the parent's children by identifier. An
// identifier of 0 means there is no card, and nothing is selected.
void WalletDocument::selectInitialWalletItem()
{
    if (m_window && m_window->showTreeAndSelectRecentCard())
        return;
    const uint64_t cardId = firstCardInCategory(m_walletFile, 0);
    if (cardId == 0)
        return;
    WalletObject* parent = m_walletFile.parentOfObjectWithID(cardId);
    if (!parent || !parent->children())
        return;
    for (const auto& child : *parent->children()) {
        if (child->objectid() == cardId) {
            selectWalletObject(child.get());
            return;
        }
    }
}

void WalletDocument::getInfo()
{
    if (!m_window)
        return;
    if (!m_getInfoController)
        m_getInfoController = new GetInfoController(*this, m_window);
    m_getInfoController->showWindow();
}

// Works by the action's object name, so renaming an action silently changes its answer: names not
// listed here are enabled. The search-list action is decided before the tree's selection is looked
// at, because it depends on the search results alone.
bool WalletDocument::validateMenuItem(const QAction& item)
{
    const QString name = item.objectName();
    if (name == "cardInListAction")
        return m_window && m_window->hasSearchResults();
    WalletObject* selected = getSelectedWalletObject();
    if (name == "newCardAction" || name == "deleteAction" || name == "printSelectionAction")
        return selected != nullptr;
    if (name == "cardOptionsAction" || name == "togglePropertiesAction")
        return m_window != nullptr;
    if (name == "createShortcutAction")
        return selected && selected->isCard() && !m_walletFile.isShortcut(selected->objectid());
    return true;
}

void WalletDocument::cardOptions()
{
    if (m_window)
        CardOptionsPanelController::showCardOptionsPanel(*m_window, m_walletFile);
}

void WalletDocument::togglePropertiesView()
{
    if (m_window)
        m_window->cardColumn().togglePropertiesView();
}

void WalletDocument::close() { closeTellingBackupFailure(true); }

std::optional<AutomaticBackup::Failure> WalletDocument::closeKeepingBackupFailure()
{
    return closeTellingBackupFailure(false);
}

// Runs the closing steps on the first call only; a later call just hides the window again and
// repeats the removal, which the controller ignores for a document it no longer lists. With tell
// set, a backup failure is shown here and the result is empty; without it, the failure is returned
// for the caller to show.
std::optional<AutomaticBackup::Failure> WalletDocument::closeTellingBackupFailure(bool tell)
{
    std::optional<AutomaticBackup::Failure> backupFailure;
    if (!m_closeAlreadyCalled) {
        const QUrl url = m_fileURL;
        // Set before the steps below, since one of them can show an alert whose event loop may
        // lead back here. A nested close then finds the flag and does not run the steps twice.
        m_closeAlreadyCalled = true;
        // Stopped first, so that no idle tick can start an auto-lock while the closing is under
        // way.
        stopAutolockTimer();
        if (m_window) {
            // One alert for a value that does not validate; the wallet closes all the same.
            m_window->cardColumn().saveOrDropTypedText();
            m_window->cardColumn().closePropertiesView();
        }
        if (m_window)
            m_window->saveFrame();
        if (UserPreferences::enableClearPasteboardOnClose())
            QGuiApplication::clipboard()->clear();
        PassCache::appCache().removePasswordForUrl(url);
        m_undoManager.removeAllActions();
        if (m_walletFile.isOpen()) {
            // Compaction needs the file open, so it comes before close(); the backup further down
            // is made from the compacted, closed file.
            m_walletFile.compactForClose();
            m_walletFile.close();
        }
        if (!UserPreferences::disableAutomaticBackup() && url.isLocalFile())
            backupFailure = AutomaticBackup::makeAutomaticBackup(url.toLocalFile());
        // The exchange empties backupFailure as it hands the failure over, so a failure the user
        // has been told of is not returned as well.
        if (backupFailure && tell)
            AutomaticBackup::tellFailure(*std::exchange(backupFailure, std::nullopt));
    }
    // Hidden now; deleted once the handler that closed it (a menu command, a sync run) has returned.
    if (m_window) {
        m_window->hide();
        DeferredDeletion::deleteWhenHandlersReturn(m_window);
    }
    if (auto* controller = WalletDocumentController::shared())
        controller->removeDocument(this);
    return backupFailure;
}

void WalletDocument::selectObject(uint64_t objectId)
{
    // The shared pointer keeps the object alive while it is being selected; an unknown identifier
    // is ignored.
    if (const std::shared_ptr<WalletObject> object = m_walletFile.objectWithID(objectId))
        selectWalletObject(object.get());
}

void WalletDocument::treeWillRebuild()
{
    if (m_window)
        m_window->keepTreeState();
}

void WalletDocument::treeDidRebuild()
{
    if (m_window)
        m_window->restoreTreeState();
}

void WalletDocument::reportWalletError(const ErrorObject& error, const void*)
{
    // Shown from the event loop, so the model's call finishes before an alert opens. The error is
    // captured by value because the reference would be gone by then, and the timer is dropped if
    // this document is deleted first.
    QTimer::singleShot(0, this, [this, error] { presentError(error); });
}

void WalletDocument::presentError(const ErrorObject& error)
{
    // Without a document controller the alert has no parent window and carries only the
    // description.
    if (auto* controller = WalletDocumentController::shared())
        controller->presentError(error, m_window);
    else
        Alert::showAlertWithTitle(error.localizedDescription());
}
