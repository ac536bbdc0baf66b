/*
 * Runs the sheet's pages and the search for the device behind them. goToWalletList shows a list
 * that is already known; otherwise refreshList looks among the announced devices and either reads
 * the one it finds or waits for an announcement or the timer, whichever comes first. A typed IP
 * address leads to the same blocking read in fetchWalletList. The names read are kept in
 * m_walletList, whose indexes are also the table's row numbers.
 */
#include "syncui/wizards/DeviceSyncSetupController.h"

#include "appkit/Alert.h"
#include "appkit/AppSeams.h"
#include "base/qt/ErrorObject.h"
#include "sync/setup/SyncSetup.h"
#include "synclocations/phone/PhoneTarget.h"
#include "syncui/manager/SyncLocationIcons.h"
#include "ui_DeviceSyncSetupController.h"

void DeviceSyncSetupController::beginSheetWithParent(QWidget* parent, SyncSetup& syncSetup,
                                                     phone::AvailableTargets& availableTargets,
                                                     std::shared_ptr<PhoneTarget> target, const QString& walletPath,
                                                     const std::function<void(const QString&)>& completion)
{
    // The sheet lives on the stack for the whole modal run, so its result and path can still be
    // read after it has closed. The completion is called once, also after a cancel.
    DeviceSyncSetupController sheet(parent, syncSetup, availableTargets, std::move(target), walletPath);
    AppSeams::modalRunner().runModal(sheet);
    completion(setupsheet::chosenPathForCode(sheet.result(), sheet.chosenWalletPath()));
}

// The target must not be null: its family is read here to choose the picture.
DeviceSyncSetupController::DeviceSyncSetupController(QWidget* parent, SyncSetup& syncSetup,
                                                     phone::AvailableTargets& availableTargets,
                                                     std::shared_ptr<PhoneTarget> target, const QString& walletPath)
    : WalletChooserSheet(parent, walletPath), m_ui(std::make_unique<Ui::DeviceSyncSetupController>()),
      m_syncSetup(syncSetup), m_availableTargets(availableTargets), m_deviceSyncTarget(std::move(target))
{
    m_ui->setupUi(this);
    setObjectName("deviceSyncSetup");
    setWindowTitle(tr("Device Setup"));
    const QPixmap picture =
        syncSetupImage(m_deviceSyncTarget->family() == PhoneFamily::IPhone ? QStringLiteral("iPhoneAndIPad32")
                                                                           : QStringLiteral("Android32"));
    for (QLabel* view :
         {m_ui->chooseWalletImageView, m_ui->walletListImageView, m_ui->notDetectedImageView, m_ui->ipAddressImageView})
        view->setPixmap(picture);
    // The model has to be set before the selection is connected further down, because setModel
    // gives the view a new selection model and a connection to an earlier one would miss the
    // changes.
    m_ui->walletListTableView->setModel(&m_walletRows);
    m_ui->walletListErrorMsg->hide();
    m_waitForDevice.setSingleShot(true);
    m_waitForDevice.setInterval(kWaitForDeviceMs);
    m_announcements.setAvailableTargets(&m_availableTargets);

    connect(m_ui->walletListOkButton, &QPushButton::clicked, this, &DeviceSyncSetupController::pressedWalletListOK);
    connect(m_ui->notDetectedTryAgainButton, &QPushButton::clicked, this, &DeviceSyncSetupController::goToWalletList);
    connect(m_ui->notDetectedEnterIpButton, &QPushButton::clicked, this,
            &DeviceSyncSetupController::pressedNotDetectedEnterIp);
    connect(m_ui->enterIpOkButton, &QPushButton::clicked, this, &DeviceSyncSetupController::pressedEnterIpOk);
    for (QPushButton* cancel : {m_ui->chooseWalletCancelButton, m_ui->walletListCancelButton, m_ui->waitingCancelButton,
                                m_ui->notDetectedCancelButton, m_ui->enterIpCancelButton})
        connect(cancel, &QPushButton::clicked, this, &DeviceSyncSetupController::reject);
    // The message shown for an unusable choice goes away as soon as the user selects something
    // else.
    connect(m_ui->walletListTableView->selectionModel(), &QItemSelectionModel::selectionChanged,
            m_ui->walletListErrorMsg, &QWidget::hide);
    connect(&m_waitForDevice, &QTimer::timeout, this, &DeviceSyncSetupController::stopWaitingForDevice);
    connect(&m_announcements, &DeviceAnnouncements::iPhoneAnnounced, this,
            [this] { cancelWaitingForDevice(static_cast<int>(PhoneFamily::IPhone)); });
    connect(&m_announcements, &DeviceAnnouncements::androidAnnounced, this,
            [this] { cancelWaitingForDevice(static_cast<int>(PhoneFamily::Android)); });

    if (!m_currentWalletPath.isEmpty()) {
        setUpChooseWalletPage(m_ui->openWalletRadioButton, m_ui->walletNameTextField, m_ui->chooseWalletNextButton);
        m_ui->tabView->setCurrentWidget(m_ui->chooseWalletTabItem);
    } else {
        // Without an open wallet there is nothing to choose on the first page. If the list is not
        // known yet, this only queues the search, which runs once the sheet's event loop turns.
        goToWalletList();
    }
}

DeviceSyncSetupController::~DeviceSyncSetupController() { m_announcements.stopWaiting(); }

// Both waits end together, so that neither a late timeout nor an announcement switches pages on a
// sheet that is closing.
void DeviceSyncSetupController::aboutToEnd()
{
    m_waitForDevice.stop();
    m_announcements.stopWaiting();
}

void DeviceSyncSetupController::goToWalletList()
{
    // The list the target already holds is preferred, and the device is contacted only when there
    // is none. An empty list counts as known, since only a missing optional starts the search.
    if (!m_walletList)
        m_walletList = m_deviceSyncTarget->fileList();
    if (!m_walletList) {
        // The device is looked for on the next turn, so that the waiting page is drawn first.
        m_ui->tabView->setCurrentWidget(m_ui->waitingTabItem);
        setBusy(true);
        QTimer::singleShot(0, this, &DeviceSyncSetupController::refreshList);
        return;
    }
    showWalletList();
}

void DeviceSyncSetupController::showWalletList()
{
    reloadWalletList();
    m_ui->tabView->setCurrentWidget(m_ui->walletListTabItem);
}

// Runs at the start of a search and again from cancelWaitingForDevice. A device that is already
// announced is read at once, without any waiting.
void DeviceSyncSetupController::refreshList()
{
    m_ui->waitingPromptTextField->setText(tr("Looking for \"%1\"").arg(m_deviceSyncTarget->userFriendlyName()));
    if (const std::shared_ptr<PhoneTarget> twin = getBroadcastingTarget()) {
        fetchWalletList(twin);
        return;
    }
    m_announcements.startWaiting();
    // Each start gives the full 2500 ms again, after which stopWaitingForDevice shows the
    // not-found page.
    m_waitForDevice.start();
}

// Finds the announced target that stands for the same device as the sheet's own. It is a separate
// object, matched by location without regard to case, so "AB12" and "ab12" are one device. Only
// the list of the device's own family is searched; null means it is not announced now.
std::shared_ptr<PhoneTarget> DeviceSyncSetupController::getBroadcastingTarget() const
{
    const QString location = m_deviceSyncTarget->location();
    auto sameDevice = [&](const auto& candidate) {
        return candidate->location().compare(location, Qt::CaseInsensitive) == 0;
    };
    if (m_deviceSyncTarget->family() == PhoneFamily::Android) {
        for (const auto& candidate : m_availableTargets.getBroadcastingAndroid())
            if (sameDevice(candidate))
                return candidate;
    } else {
        for (const auto& candidate : m_availableTargets.getBroadcastingIPhone())
            if (sameDevice(candidate))
                return candidate;
    }
    return nullptr;
}

// An announcement says only which family appeared, so the device itself is looked up again. While
// waiting for an iPhone, an Android device or some other iPhone changes nothing and the timer
// keeps running.
void DeviceSyncSetupController::cancelWaitingForDevice(int family)
{
    if (family != static_cast<int>(m_deviceSyncTarget->family()) || !getBroadcastingTarget())
        return;
    // Both waits must stop before refreshList, which may block in the read. A timer left running
    // would fire afterwards and replace the wallet list with the not-found page.
    m_announcements.stopWaiting();
    m_waitForDevice.stop();
    refreshList();
}

void DeviceSyncSetupController::stopWaitingForDevice()
{
    m_announcements.stopWaiting();
    setBusy(false);
    m_ui->tabView->setCurrentWidget(m_ui->deviceNotFoundTabItem);
}

// Reads the names from a found device, blocking this thread. Each way out disconnects the device.
// After a failure the user may try again, which starts over in goToWalletList with the search
// among announced devices, even when this device came from a typed address.
void DeviceSyncSetupController::fetchWalletList(const std::shared_ptr<PhoneTarget>& found)
{
    m_ui->waitingPromptTextField->setText(tr("Accessing the Device..."));
    m_ui->tabView->setCurrentWidget(m_ui->waitingTabItem);
    setBusy(true);
    const uint32_t result = found->refreshFileList();
    setBusy(false);
    if (result != 0) {
        Alert alert = Alert::alertWithTitle(tr("An error occurred while downloading the file."),
                                            tr("Please make sure your mobile device is in sync mode.\n\nDo you want "
                                               "to try again?"),
                                            tr("Yes"), tr("No"));
        alert.parentWindow = this;
        if (alert.runModal() != Alert::firstButtonReturn) {
            found->disconnect();
            exitModalWindowWithCode(setupsheet::kCancelledCode);
            return;
        }
        found->disconnect();
        goToWalletList();
        return;
    }
    // The names are copied into the sheet before the disconnect below. Without a list from the
    // device the earlier value stays, and a missing one is shown as an empty table.
    if (const std::optional<QStringList> list = found->fileList())
        m_walletList = list;
    showWalletList();
    found->disconnect();
}

// Adds one row for each name, including those that cannot be chosen, so that a row number is
// always the index into m_walletList. Leaving names out would make pressedWalletListOK pick the
// wrong wallet. Rows already syncing get no flags, which greys them and blocks their selection.
void DeviceSyncSetupController::reloadWalletList()
{
    m_walletRows.clear();
    const QStringList names = m_walletList.value_or(QStringList());
    for (int row = 0; row < names.size(); ++row) {
        auto* item = new QStandardItem(names[row]);
        item->setFlags(isWalletAvailableToSync(row) ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags);
        m_walletRows.appendRow(item);
    }
}

bool DeviceSyncSetupController::isWalletAvailableToSync(int row) const
{
    // This also covers an empty selection, which pressedWalletListOK passes as row -1. With three
    // names, rows 0 to 2 pass and 3 fails.
    if (!m_walletList || row < 0 || row >= m_walletList->size())
        return false;
    // A wallet of the device that already syncs with this device cannot be chosen again.
    return !m_syncSetup.targetQuickList().isCloudWallet((*m_walletList)[row], m_deviceSyncTarget->kind(),
                                                        m_deviceSyncTarget->location());
}

void DeviceSyncSetupController::pressedWalletListOK()
{
    const QModelIndexList rows = m_ui->walletListTableView->selectionModel()->selectedRows();
    const int row = rows.isEmpty() ? -1 : rows.first().row();
    if (!isWalletAvailableToSync(row)) {
        m_ui->walletListErrorMsg->show();
        return;
    }
    // The check above has established that the list exists and the row lies inside it, so both can
    // be used directly here.
    chooseDestinationFor((*m_walletList)[row]);
}

void DeviceSyncSetupController::pressedNotDetectedEnterIp()
{
    m_ui->tabView->setCurrentWidget(m_ui->enterIpAddressTabItem);
    m_ui->ipAddressTextField->setFocus();
}

// Looks up the device at the typed address and accepts it only if it is the one this sheet was
// opened for. On a failure the page stays, so that another address can be typed.
void DeviceSyncSetupController::pressedEnterIpOk()
{
    ErrorObject error;
    const QString address = m_ui->ipAddressTextField->text();
    std::shared_ptr<PhoneTarget> found;
    if (m_deviceSyncTarget->family() == PhoneFamily::Android)
        found = m_availableTargets.getBroadcastingAndroidFromIPAddress(address, &error);
    else
        found = m_availableTargets.getBroadcastingIPhoneFromIPAddress(address, &error);
    if (!found) {
        // A lookup can fail without filling in the error; an empty domain marks that case, and no
        // alert is shown then.
        if (!error.domain().isEmpty())
            Alert::presentError(error, this);
        return;
    }
    // Another phone of the same family can answer at the address. Its wallets must not be listed
    // as this device's, so it is disconnected and its list is never read.
    if (found->location().compare(m_deviceSyncTarget->location(), Qt::CaseInsensitive) != 0) {
        Alert::showAlertWithTitle(tr("Incorrect Device"), tr("The device at this address is not the correct device."));
        found->disconnect();
        return;
    }
    fetchWalletList(found);
}

void DeviceSyncSetupController::setBusy(bool busy)
{
    // A range of 0 to 0 is the turning indicator.
    m_ui->progressCircle->setMaximum(busy ? 0 : 1);
}
