/*
 * Takes a sync from its start method to the offer of its log. synchronizeUsingStartMethod loads
 * the set-up, chooses the links and blocks in the window's modal loop; performSynchronization
 * starts the run from inside that loop, and completeRun ends the loop. The engine's questions are
 * carried to the main thread by blocking calls, while progress is queued without waiting.
 * m_cancelSync joins the two sides: the window sets it, and progress and questions read it.
 */
#include "syncui/run/SyncController.h"

#include "appkit/Alert.h"
#include "appkit/AppSeams.h"
#include "appkit/Keychain.h"
#include "appkit/PassCache.h"
#include "appkit/UserPreferences.h"
#include "base/QtStrings.h"
#include "sync/locations/SyncLocationKinds.h"
#include "sync/run/SyncMain.h"
#include "sync/setup/SyncSetup.h"
#include "syncui/run/DifferentWalletQuestion.h"
#include "syncui/run/SyncLogWindow.h"
#include "syncui/run/SyncPassCache.h"
#include "syncui/run/SyncRunChoice.h"
#include "syncui/run/SyncRunner.h"
#include "syncui/run/SyncSheets.h"
#include "syncui/run/SynchronizationWindow.h"

#include <QFileInfo>
#include <QTimer>

namespace syncui {

SyncController::SyncController(OpenWallets& wallets, const SyncLocationKinds& locations, QObject* parent)
    : QObject(parent), m_openWallets(wallets), m_locations(locations)
{}

// Defined here because the header only declares SyncRunner, and unique_ptr needs the whole type to
// delete it.
SyncController::~SyncController() = default;

void SyncController::setAvailableTargets(std::shared_ptr<SyncDeviceFinder> targets)
{
    // Handed over when syncRunner makes the runner, so it has to be set before the first run.
    m_availableTargets = std::move(targets);
}

// Makes the runner at first use and keeps it for later runs. It shares m_syncSetup with
// synchronizeUsingStartMethod, so whichever of the two comes first creates the set-up and the
// other uses the same object.
SyncRunner& SyncController::syncRunner()
{
    if (!m_syncRunner) {
        if (!m_syncSetup)
            m_syncSetup = std::make_shared<SyncSetup>(m_locations.targetClasses);
        m_syncRunner = std::make_unique<SyncRunner>(m_locations, m_syncSetup, m_availableTargets, m_openWallets);
    }
    return *m_syncRunner;
}

QString SyncController::passwordToReopenWallet(const QUrl& url) { return syncPassCache().passwordForWallet(url); }

QString SyncController::ipAddressEntered() const
{
    // The copy is made under the lock, so a reader on another thread does not meet a half-changed
    // string.
    std::lock_guard lock(m_ipAddressMutex);
    return m_ipAddressEntered;
}

void SyncController::setIpAddressEntered(const QString& address)
{
    std::lock_guard lock(m_ipAddressMutex);
    m_ipAddressEntered = address;
}

void SyncController::synchronizeUsingStartMethod(SyncStartMethod method)
{
    if (SyncRunner::isSyncing())
        return;
    // Nothing at Quit asks to unlock a locked keyring, reading the set-up included: the prompt would
    // hold the quit, with no one there to answer.
    std::optional<Keychain::UserInteractionWithheld> atQuit;
    // The object lives until this method returns, so it covers the window and the run as well as
    // the loading.
    if (method == SyncStartMethod::Quit)
        atQuit.emplace();
    // The flags may still hold the values of an earlier run. A leftover m_cancelSync would make
    // reportProgress answer cancelled at its first call and leave the questions unasked.
    m_syncStartMethod = method;
    m_syncHasStarted = false;
    m_cancelSync = false;
    m_closingSync = false;

    if (!m_syncSetup)
        m_syncSetup = std::make_shared<SyncSetup>(m_locations.targetClasses);
    // Loaded again for each start, so changes stored since the last run count.
    m_syncSetup->load();
    const std::vector<WalletTargetLink> candidates = m_syncSetup->walletTargetLinks().getAll();
    if (candidates.empty()) {
        // Only a sync the user asked for explains why nothing happens; the other start methods end
        // silently.
        if (method == SyncStartMethod::SyncNow)
            Alert::showAlertWithTitle(
                tr("There are no wallets currently set to synchronize."),
                tr("Use Synchronization Setup to establish a partnership between a wallet and a device."), tr("OK"),
                QString());
        return;
    }
    SyncSwitches switches;
    switches.syncOnStart = UserPreferences::syncOnStart();
    switches.syncOnClose = UserPreferences::syncOnClose();
    switches.cloudSyncOnStart = UserPreferences::cloudSyncOnStart();
    switches.cloudSyncOnClose = UserPreferences::cloudSyncOnClose();
    SyncRunChoice choice = chooseSyncRun(method, candidates, switches, UserPreferences::syncConfirm());
    // There are links, but the start method and the preferences select none of them; no window is
    // made.
    if (choice.links.empty())
        return;
    m_runInProgressMode = choice.progressMode;
    m_canPromptDuringSync = choice.canPrompt;

    auto* window = new SynchronizationWindow;
    m_window = window;
    window->model().setLinks(std::move(choice.links));
    window->shouldClose = [this] { return windowShouldClose(); };
    // In progress mode the run waits until the window is on screen. Clearing m_runInProgressMode
    // first keeps a second call from starting it again.
    window->firstShown = [this] {
        if (m_runInProgressMode && !m_syncHasStarted) {
            m_runInProgressMode = false;
            performSynchronization();
        }
    };
    connect(window, &SynchronizationWindow::syncClicked, this, &SyncController::performSynchronization);
    if (m_runInProgressMode)
        window->showProgress();
    else
        window->showList();
    // Blocks until the window is done; the run's progress, questions and completion are handled in
    // this nested loop.
    AppSeams::modalRunner().runModal(*window);
    m_closingSync = true;
    // Deleting the window also empties the QPointer m_window, so progress still queued finds no
    // window and does nothing.
    delete window;
}

bool SyncController::windowShouldClose()
{
    // During a run the window stays up and only the cancel is noted; completeRun closes it once
    // the run has ended.
    if (m_syncHasStarted) {
        m_cancelSync = true;
        return false;
    }
    m_closingSync = true;
    return true;
}

void SyncController::performSynchronization()
{
    if (!m_window)
        return;
    // Set before the run starts, so that Cancel from here on asks the run to stop instead of
    // closing the window.
    m_syncHasStarted = true;
    m_walletTargetLinksToSync.clear();
    const SyncLinksModel& model = m_window->model();
    // A link without a checked state counts as chosen: with three links and the states 1 and 0,
    // the first and the third are synchronized.
    for (size_t i = 0; i < model.links().size(); ++i)
        if (i >= model.checkedStates().size() || model.checkedStates()[i] == 1)
            m_walletTargetLinksToSync.push_back(model.links()[i]);
    // With every link unchecked there is nothing to run, so the window closes as if cancelled.
    if (m_walletTargetLinksToSync.empty()) {
        m_closingSync = false;
        m_window->done(QDialog::Rejected);
        return;
    }
    m_window->showProgress();
    std::optional<ErrorObject> error;
    // The runner may call back after the controller is gone; the QPointer is null then and the
    // result is dropped.
    QPointer<SyncController> self(this);
    const bool started = syncRunner().runSyncWithWalletTargetLinks(
        m_walletTargetLinksToSync, this, m_syncStartMethod != SyncStartMethod::Quit, m_canPromptDuringSync, &error,
        [self](SyncResult result) {
            if (self)
                self->completeRun(result);
        });
    // With the flag cleared, Cancel and the close button close the window again, as no completion
    // will come to do it.
    if (!started) {
        m_syncHasStarted = false;
        if (error)
            Alert::presentError(*error, m_window);
    }
}

void SyncController::completeRun(SyncResult result)
{
    if (m_window) {
        m_window->stopBusyIndicator();
        m_closingSync = true;
        m_window->model().setHidden(true);
        m_window->done(QDialog::Rejected);
    }
    // Only a sync the user started and did not cancel offers the log, and only when it did not
    // simply succeed. The zero timer lets this call return to the window's modal loop before the
    // next modal question opens.
    if (!m_cancelSync && result != SyncResult::Succeeded && m_syncStartMethod == SyncStartMethod::SyncNow)
        QTimer::singleShot(0, this, [this, result] { showSyncErrors(result == SyncResult::Failed); });
}

// Asks about the log in one of two wordings: errors is true for a failed run, and false for one
// that finished but left messages.
void SyncController::showSyncErrors(bool errors)
{
    const QString title = errors ? tr("Synchronization Errors") : tr("Synchronization Complete");
    const QString message = errors ? tr("Would you like to view the messages in Kestrin's synchronization log?")
                                   : tr("Synchronization completed successfully with messages.  Would you like to view "
                                        "the synchronization log?");
    if (Alert::showAlertWithTitle(title, message, tr("Yes"), tr("No")) == Alert::firstButtonReturn)
        viewSyncLog();
}

void SyncController::viewSyncLog()
{
    const QString path = SyncMain::currentLogPath();
    if (!QFileInfo::exists(path)) {
        Alert::showAlertWithTitle(
            tr("The synchronization log file cannot be opened."),
            tr("The synchronization log file cannot be viewed because it has not been created yet."), tr("OK"),
            QString());
        return;
    }
    SyncLogWindow window;
    window.loadLog(path);
    // The log in use can lie elsewhere than its usual place; the note then names both paths, the
    // usual one first.
    if (path != SyncMain::logPath())
        window.setNote(tr("The synchronization log could not be saved in its place, %1, so the newest runs are "
                          "kept in %2 until it can be.")
                           .arg(SyncMain::logPath(), path));
    AppSeams::modalRunner().runModal(window);
}

void SyncController::updateProgress(int percent)
{
    if (m_window)
        m_window->setProgress(percent);
}

// Called on the engine's thread. True tells the engine that the user cancelled; otherwise the
// percentage is queued for the main thread, so the engine does not wait for the window to be
// drawn.
bool SyncController::reportProgress(int percent)
{
    if (m_cancelSync)
        return true;
    QMetaObject::invokeMethod(
        this, [this, percent] { updateProgress(percent); }, Qt::QueuedConnection);
    return false;
}

// Must not be called on the main thread, which would then wait for itself. The blocking call also
// keeps the captured references valid while the alert is up.
int SyncController::askFromSyncThread(const QString& title, const QString& information, const QString& first,
                                      const QString& second)
{
    int answer = kCancelledAnswer;
    QMetaObject::invokeMethod(
        this,
        [&] {
            // Checked on the main thread when the question gets its turn, since Cancel may have
            // been pressed while it was queued. The answer then stays kCancelledAnswer.
            if (m_cancelSync)
                return;
            Alert alert = Alert::alertWithTitle(title, information, first, second);
            alert.parentWindow = m_window;
            answer = alert.runModal();
        },
        Qt::BlockingQueuedConnection);
    return answer;
}

std::optional<bool> SyncController::walletDoesntExistShouldWeCreateIt(const std::wstring& walletName,
                                                                      const std::wstring& location)
{
    const int answer = askFromSyncThread(
        tr("Kestrin is synchronizing '%1' but cannot locate a copy of the wallet at '%2'.  Would you like "
           "Kestrin to create it?")
            .arg(QString::fromStdWString(walletName), QString::fromStdWString(location)),
        tr("If you pick No, Kestrin will no longer attempt to synchronize with this location."), tr("Yes"), tr("No"));
    // Cancel has to stay apart from No: No gives up the location for good, as the alert says,
    // while no value leaves that undecided.
    if (answer == kCancelledAnswer)
        return std::nullopt;
    return answer == Alert::firstButtonReturn;
}

// Don't Merge changes neither wallet: after Cancel it is the answer without asking.
bool SyncController::differentWalletShouldWeMergeIt(const std::wstring& walletName, const std::wstring& location,
                                                    Sync::DifferentWalletAt where)
{
    bool merge = false;
    QMetaObject::invokeMethod(
        this,
        [&] {
            // The question may have waited behind a press of Cancel, so the flag is read here and
            // not before the call.
            if (!m_cancelSync)
                merge = userChoosesToMergeDifferentWallet(m_window, walletName, location, where);
        },
        Qt::BlockingQueuedConnection);
    return merge;
}

std::optional<std::wstring> SyncController::iPhoneNotReady(const std::wstring& deviceName, unsigned retryCount)
{
    std::optional<QString> answer;
    QMetaObject::invokeMethod(
        this, [&] { answer = askIPhoneNotReady(QString::fromStdWString(deviceName), retryCount); },
        Qt::BlockingQueuedConnection);
    if (!answer)
        return std::nullopt;
    return answer->toStdWString();
}

// After Cancel the run asks nothing more: a question that reaches the main thread later, whichever
// thread of the engine asked it and whenever the engine learns of the cancel, is answered cancelled.
std::optional<QString> SyncController::askIPhoneNotReady(const QString& deviceName, unsigned retryCount)
{
    if (!m_window || m_cancelSync)
        return std::nullopt;
    // The first question, with a retryCount of 0, only asks to make the device ready and answers
    // an empty string when accepted. From 1 on the user is asked for an address. No value means
    // cancelled, so the empty string must not be taken for it.
    if (retryCount < 1) {
        DeviceNotReadySheet& sheet = m_window->notReadySheet();
        sheet.setDeviceName(deviceName);
        if (AppSeams::modalRunner().runModal(sheet))
            return QString("");
        return std::nullopt;
    }
    IpAddressSheet& sheet = m_window->ipAddressSheet();
    sheet.setDeviceName(deviceName);
    if (!AppSeams::modalRunner().runModal(sheet))
        return std::nullopt;
    // Kept so that ipAddressEntered can give the address to other threads after the sheet is gone.
    setIpAddressEntered(sheet.address());
    return ipAddressEntered();
}

// Carries the question to the main thread, where askPassword shows the sheet; no value means the
// user cancelled or the window has closed.
std::optional<std::wstring> SyncController::promptForPassword(const std::wstring& location, bool lastPasswordWrong)
{
    std::optional<QString> answer;
    QMetaObject::invokeMethod(
        this,
        [&] {
            answer = askPassword(
                [&](SyncPasswordSheet& sheet) { sheet.prepare(QString::fromStdWString(location), lastPasswordWrong); });
        },
        Qt::BlockingQueuedConnection);
    if (!answer)
        return std::nullopt;
    std::wstring password = answer->toStdWString();
    // The QString is overwritten as soon as the wide copy exists; that copy belongs to the caller.
    wipeString(*answer);
    return password;
}

std::optional<std::wstring> SyncController::promptForLoginPassword(const std::wstring& site,
                                                                   const std::wstring& userName, bool lastPasswordWrong)
{
    std::optional<QString> answer;
    QMetaObject::invokeMethod(
        this,
        [&] {
            // Differs from promptForPassword only in how the sheet is prepared: for a log-in at a
            // site with a user name.
            answer = askPassword([&](SyncPasswordSheet& sheet) {
                sheet.prepareLogIn(QString::fromStdWString(site), QString::fromStdWString(userName), lastPasswordWrong);
            });
        },
        Qt::BlockingQueuedConnection);
    if (!answer)
        return std::nullopt;
    std::wstring password = answer->toStdWString();
    wipeString(*answer);
    return password;
}

// Runs on the main thread for both password questions; prepare sets the sheet's texts before it is
// shown.
std::optional<QString> SyncController::askPassword(const std::function<void(SyncPasswordSheet&)>& prepare)
{
    if (!m_window || m_cancelSync)
        return std::nullopt;
    SyncPasswordSheet& sheet = m_window->passwordSheet();
    prepare(sheet);
    std::optional<QString> entered;
    if (AppSeams::modalRunner().runModal(sheet))
        entered = sheet.password();
    // The password is read before this and cleared after Cancel too, since the sheet belongs to
    // the window and may be shown again.
    sheet.clearPassword();
    return entered;
}

} // namespace syncui
