/*
 * Fills the pop-up once, at construction, from its own copy of the shared icon list, so filtering
 * and sorting leave that list alone.
 */
#include "cardui/WalletIconPopUpButton.h"

#include "cardui/IconList.h"

#include <algorithm>

WalletIconPopUpButton::WalletIconPopUpButton(QWidget* parent) : ImagePopUpButton(parent)
{
    IconList& list = IconList::sharedIconList();
    QList<WalletIcon> icons = list.walletIconList();
    icons.removeIf([](const WalletIcon& icon) { return icon.iconNumber() == 0; });
    // Stable, so icons whose labels differ only in case keep their order.
    std::stable_sort(icons.begin(), icons.end(), [&list](const WalletIcon& a, const WalletIcon& b) {
        return list.getLabelForIcon(a).compare(list.getLabelForIcon(b), Qt::CaseInsensitive) < 0;
    });
    removeAllItems();
    for (const WalletIcon& icon : icons)
        addItem(list.getLabelForIcon(icon), list.getImageForIcon(icon), icon.iconNumber());
}
