#pragma once
#include <QMenu>

// The sync manager's menu on a location: the open wallet's direction to it (both ways, the wallet
// overwrites, the location overwrites, no sync) and Download.
class SyncDirectionMenu : public QMenu {
    Q_OBJECT
public:
    explicit SyncDirectionMenu(QWidget* parent = nullptr);

    // The directions' texts name the location; they can be chosen only for an open wallet and a
    // selected location, Download only where the location can give a wallet.
    void prepare(const QString& locationName, bool directionsEnabled, bool canDownload);

signals:
    void directionChosen(int32_t direction);
    void downloadChosen();
};
