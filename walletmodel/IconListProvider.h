#pragma once
#include "walletmodel/WalletIcon.h"

#include <QList>

// The icons offered for cards and categories, in the order the icon picker shows them (the card
// views' icon list); the model translates between an icon and its position in it.
class IconListProvider {
public:
    virtual ~IconListProvider() = default;
    virtual const QList<WalletIcon>& walletIconList() = 0;
};
