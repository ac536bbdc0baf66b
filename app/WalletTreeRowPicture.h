#pragma once
#include <QImage>

class WalletObject;

// The picture beside an object's name in the wallet tree: its small icon, or for a shortcut a new
// 16 × 16 picture of its source card's small icon (its own when the source or the source's icon
// is missing) with the shortcut overlay drawn over it. None while the card views are not there.
QImage walletTreeRowPicture(WalletObject& object);
