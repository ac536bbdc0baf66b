#pragma once
#include "walletmodel/WalletIcon.h"

#include <QList>

// The icons offered for cards and categories, in the order the icon picker shows them. The card
// views install the process's one list at start-up; the model translates between an icon and its
// position in it.
class IconListProvider {
public:
    virtual ~IconListProvider() = default;
    virtual const QList<WalletIcon>& walletIconList() = 0;

    // The installed list; none until the application installs one.
    static IconListProvider* sharedIconList();
    static void setSharedIconList(IconListProvider* provider);
};
