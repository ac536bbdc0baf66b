#pragma once
#include <QWidget>

#include <memory>

class QAbstractItemModel;

namespace Ui {
class SyncLocationsPage;
}

// The sync manager's main page: the known locations, with the open wallet's direction to each,
// the commands on the selected one, and the wallets set up for syncing (folded away at first).
class SyncLocationsPage : public QWidget {
    Q_OBJECT
public:
    explicit SyncLocationsPage(QWidget* parent = nullptr);
    ~SyncLocationsPage() override;

    // The locations' table model and the syncing wallets' list model; both outlive the page.
    void setModels(QAbstractItemModel* locations, QAbstractItemModel* syncingWallets);
    // The direction column is shown only for an open wallet.
    void showDirections(bool shown);
    void focusLocations();

    // The selected location's row, -1 for none; a row out of the table clears the selection.
    int selectedRow() const;
    void selectRow(int row);
    // Edit and Remove need a selected location, Download one that can give a wallet.
    void enableCommands(bool selected, bool canDownload);

    // Folds the syncing wallets open or shut; an open list with no wallet says there are none.
    void showSyncingWallets(bool open, bool anyWallet);
    bool syncingWalletsOpen() const;
    void setSyncingWalletsOpen(bool open);

signals:
    void addClicked();
    void editClicked();
    void removeClicked();
    void downloadClicked();
    void selectionChanged();
    void syncingWalletsToggled(bool open);
    // A location was right-clicked (and selected): the direction menu goes at the screen point.
    void directionMenuRequested(const QPoint& globalPosition);

private:
    void requestDirectionMenu(const QPoint& position);

    std::unique_ptr<Ui::SyncLocationsPage> m_ui;
};
