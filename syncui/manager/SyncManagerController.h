#pragma once
#include "appkit/services/SyncWindowsService.h"
#include "sync/locations/SyncLocation.h"
#include "sync/setup/SyncSetupModel.h"
#include "syncui/manager/LocationAdding.h"
#include "syncui/manager/LocationKindWindows.h"
#include "syncui/manager/SyncManagerWindow.h"

#include <QObject>
#include <QPointer>

#include <memory>

class CloudServiceSyncSetupController;
namespace phone {
class AvailableTargets;
}
class EditSyncLocationSheet;
class SyncDirectionMenu;
class SyncSetup;
struct SyncLocationKinds;

namespace syncui {

class SyncLocationChanges;

// The sync manager: the known locations with the open wallet's direction to each, editing,
// removing and the direction menu, the wallets set up for syncing, and the way to the options,
// the sync log and the kinds of location to add. Runs modally; the set-up is loaded when it opens
// and saved once, when it closes. It leads the window's pages and sheets, each of which lists and
// checks for itself, through the flow between them; the set-up's changes and their rules are a
// SyncLocationChanges'. The Add page's families set their locations up over it. Main thread only.
class SyncManagerController : public QObject, public SyncManagerOpener, private LocationAdding {
    Q_OBJECT
public:
    // Its set-up wizards' first syncs and the sync log's run close the open wallets and open them again.
    // The set-up is read, and the runs' locations make their views, with `locations`, which outlives
    // the controller.
    SyncManagerController(OpenWallets& wallets, const SyncLocationKinds& locations, QObject* parent = nullptr);
    ~SyncManagerController() override;

    void setAvailableTargets(std::shared_ptr<SyncDeviceFinder> targets) override;
    // The wallet's path, or "" for none; returns when the window has closed.
    void showSyncManagerWindow(const QString& walletPath) override;
    bool startSyncAfterSyncSetup() override { return m_startSyncAfterSyncSetup; }

    // The window while it is open.
    SyncManagerWindow* window() const { return m_window; }

    // Stores a changed direction (-1: unchanged) and, for the kinds that have them, a changed name
    // and folder path (null: unchanged). A refusal of the set-up is presented.
    void changeTargetForWalletTargetLink(WalletTargetLink* link, const QString& locationName,
                                         const QString& locationPath, int32_t syncDirection);
    // Save a new or known location with a two-way link from the wallet ("" for none: the location
    // only), select it, and offer to synchronize now. A refusal of the set-up is presented and
    // changes nothing.
    void saveFolderTarget(const std::shared_ptr<Target>& target, const QString& walletPath) override;
    void saveMobileDeviceTarget(const std::shared_ptr<Target>& target, const QString& walletPath) override;

private:
    void makeWindow();
    void initializeSyncManager();
    void showSyncManagerSetupTab(int tab, bool showBackButton);
    // The locations page lists the set-up again, selecting the location of that name (null: none).
    void showChangedLocations(const QString& selectedName);
    QString walletName() const;

    // Whether Download has a way to take a wallet from the kind of location.
    bool canDownload(const Target& target) const;
    static bool canDownloadFromCloud(const Target& target);
    // Opens the device wizard on a paired phone or tablet; false for other kinds.
    bool downloadFromDevice(const std::shared_ptr<Target>& target);
    void afterSaving(const QString& walletPath);

    // The window that sets up a location of the family, and whether the program has a way to it.
    void openAddLocationWindow(LocationFamily family);
    bool canAddLocation(LocationFamily family) const;

    // What the Add page's families set their locations up over.
    QWidget& parentWindow() const override { return *m_window; }
    void clearListSelection() override;
    const QString& walletPath() const override { return m_walletPath; }
    SyncSetup& syncSetup() const override { return *m_syncSetup; }
    SyncLocationChanges& changes() const override { return *m_changes; }
    const SyncLocationKinds& locationKinds() const override { return m_locationKinds; }
    const std::shared_ptr<SyncDeviceFinder>& availableTargets() const override { return m_availableTargets; }
    // The wizard of a cloud service (its own, or the cloud set-up tab's), kept while its sheet is up.
    void openCloudServiceWizard(Sync::SyncLocationKind kind, const QString& walletPath,
                                const std::shared_ptr<Target>& target) override;
    void cloudServiceWizardEnded();

    void pressedAddButton();
    void pressedDownloadButton();
    // The program's finder of phones and tablets; null without one.
    phone::AvailableTargets* phoneTargets() const;
    void pressedBackButton();
    void pressedEditButton();
    void pressedRemoveButton();
    void pressedChangeSyncDirectionContextMenu(int32_t direction);
    void pressedViewSyncLogButton();
    void pressedOptionsButton();
    void pressedCloseButton();
    void directionMenuNeedsUpdate();

    bool m_startSyncAfterSyncSetup = false;
    QString m_walletPath;
    std::unique_ptr<SyncSetup> m_syncSetup;
    std::unique_ptr<SyncLocationChanges> m_changes;
    std::shared_ptr<SyncDeviceFinder> m_availableTargets;
    OpenWallets& m_openWallets;
    const SyncLocationKinds& m_locationKinds;
    QPointer<SyncManagerWindow> m_window;
    EditSyncLocationSheet* m_editSheet = nullptr;
    // The cloud service wizard while its sheet is up.
    std::unique_ptr<CloudServiceSyncSetupController> m_cloudServiceController;
    SyncDirectionMenu* m_directionMenu = nullptr;
};

} // namespace syncui
