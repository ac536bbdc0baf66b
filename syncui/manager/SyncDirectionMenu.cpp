/*
 * Builds the menu's items once and adjusts them for each location. The first three items start
 * without text, so prepare must run before the menu is shown. A choice leaves as a signal, and the
 * menu itself stores no direction.
 */
#include "syncui/manager/SyncDirectionMenu.h"

#include "syncui/manager/SyncDirectionTexts.h"

SyncDirectionMenu::SyncDirectionMenu(QWidget* parent) : QMenu(parent)
{
    setObjectName("directionMenu");
    const char* const itemNames[] = {"syncBothWaysItem", "walletOverwritesItem", "locationOverwritesItem",
                                     "noSyncItem"};
    // The counter is both the item's position and the direction it emits: the item at position 2
    // sends directionChosen(2).
    for (int32_t direction = 0; direction <= 3; ++direction) {
        QAction* item = addAction(direction == 3 ? tr("Do Not Synchronize") : QString());
        item->setObjectName(itemNames[direction]);
        connect(item, &QAction::triggered, this, [this, direction] { emit directionChosen(direction); });
    }
    addSeparator();
    QAction* download = addAction(tr("Download\u2026"));
    download->setObjectName("downloadItem");
    connect(download, &QAction::triggered, this, &SyncDirectionMenu::downloadChosen);
}

void SyncDirectionMenu::prepare(const QString& locationName, bool directionsEnabled, bool canDownload)
{
    // Positions 0 to 3 are the directions, 4 is the separator and 5 is Download. An item inserted
    // before these or appended after them would upset the indexes here and the use of last().
    const QList<QAction*> items = actions();
    for (int direction = 0; direction <= 3; ++direction) {
        if (direction < 3)
            items[direction]->setText(syncDirectionString(direction, locationName));
        items[direction]->setEnabled(directionsEnabled);
    }
    items.last()->setEnabled(canDownload);
}
