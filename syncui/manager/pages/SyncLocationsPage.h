#pragma once
#include "sync/setup/SyncSetupModel.h"
#include "syncui/manager/SyncLocationsModel.h"
#include "syncui/manager/SyncingWalletsModel.h"

#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class SyncSetup;

namespace Ui {
class SyncLocationsPage;
}

// The sync manager's main page: the known locations of the set-up, with the open wallet's direction
// to each, the commands on the selected one, and the wallets set up for syncing (folded away at
// first). It reads the set-up it is shown; the controller changes it.
class SyncLocationsPage : public QWidget {
    Q_OBJECT
public:
    explicit SyncLocationsPage(QWidget* parent = nullptr);
    ~SyncLocationsPage() override;

    // Lists the set-up's locations for the wallet ("" for none: no direction column), the syncing
    // wallets folded away. The set-up outlives the page's use of it, until `close`.
    void open(SyncSetup& setup, const QString& walletPath);
    // Lists nothing from now on.
    void close();
    // Whether Download has a way to take a wallet from a location.
    std::function<bool(const Target&)> canDownload;

    // Lists the set-up's locations again.
    void reload();
    // Lists the syncing wallets again when they are shown.
    void refreshSyncingWallets();
    // The selected location's link read afresh from the set-up; none without a selection.
    std::optional<WalletTargetLink> selectedLink() const;
    // A row out of the table clears the selection.
    void selectRow(int row);
    // Selects the first location of that user-friendly name, or of that location path.
    void selectLocationNamed(const QString& name);
    void selectLocationAt(const QString& path);

signals:
    void addClicked();
    void editClicked();
    void removeClicked();
    void downloadClicked();
    // A location was right-clicked (and selected): the direction menu goes at the screen point.
    void directionMenuRequested(const QPoint& globalPosition);

private:
    void requestDirectionMenu(const QPoint& position);
    // The selected location's row, -1 for none.
    int selectedRow() const;
    // Edit and Remove need a selected location, Download one that can give a wallet.
    void enableCommands();
    // The row of the first location passing the test, -1 for none.
    int rowWhere(const std::function<bool(const Target&)>& test) const;
    // Folds the syncing wallets open or shut; an open list with no wallet says there are none.
    void showSyncingWallets(bool open);

    std::unique_ptr<Ui::SyncLocationsPage> m_ui;
    SyncLocationsModel m_locations;
    SyncingWalletsModel m_syncingWallets;
    SyncSetup* m_setup = nullptr;
    QString m_walletPath;
};
