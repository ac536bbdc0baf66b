#pragma once
#include <QList>
#include <QVariantMap>

#include <cstdint>

class CardObject;

// Where a card's picture can stand on its face: the bundle's "PicturePosns" list, each entry a
// map with the position code under "ID" (0 centred, 1 tiled, 2-5 the corners, 6 in place of a
// payment card's brand logo) and its name under "Name".
namespace PicturePositions {

using PositionList = QList<QVariantMap>;

// The whole list for a payment card, the list without code 6 for any other card.
const PositionList& picturePositionList(const CardObject& card);
// The entry of the card's stored position; empty when the card's list has none.
QVariantMap picturePositionObject(CardObject& card);
void setPicturePositionObject(CardObject& card, const QVariantMap& position);
// The first entry of the list with that code; empty when none has it.
QVariantMap findObjectForPosition(int64_t position, const PositionList& list);

} // namespace PicturePositions
