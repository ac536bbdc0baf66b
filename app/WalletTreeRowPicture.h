#pragma once
#include <QImage>

class WalletObject;

// 16 × 16 for the tree and the lists like it, 32 × 32 for the recent cards.
enum class RowPictureSize { Small, Large };

// The picture beside an object's name in the wallet tree: its icon, or for a shortcut a new
// picture of its source card's icon (its own when the source or the source's icon is missing)
// with the shortcut overlay of that size drawn over it. None once the wallet is closed.
QImage walletTreeRowPicture(WalletObject& object, RowPictureSize size = RowPictureSize::Small);
