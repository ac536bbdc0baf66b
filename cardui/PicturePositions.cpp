/*
 * Supplies the picture positions a card can choose from and converts between an entry and the
 * number stored in the card. The full list is read from a bundled JSON resource on first use, and
 * the shorter one is filtered from it. Both are function-local statics, so the references handed
 * out stay valid while the program runs.
 */
#include "cardui/PicturePositions.h"

#include "walletmodel/CardObject.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace PicturePositions {

namespace {

constexpr int64_t kBrandLogoPosition = 6;

const PositionList& fullList()
{
    static const PositionList list = [] {
        PositionList positions;
        QFile file(QStringLiteral(":/bundle/PicturePosns.json"));
        // When the resource cannot be opened or holds no JSON array, the list stays empty and is
        // not read again.
        if (file.open(QIODevice::ReadOnly))
            for (const QJsonValue& entry : QJsonDocument::fromJson(file.readAll()).array())
                positions << entry.toObject().toVariantMap();
        return positions;
    }();
    return list;
}

const PositionList& listWithoutLogo()
{
    static const PositionList list = [] {
        PositionList positions;
        for (const QVariantMap& entry : fullList())
            if (entry.value("ID").toLongLong() != kBrandLogoPosition)
                positions << entry;
        return positions;
    }();
    return list;
}

} // namespace

const PositionList& picturePositionList(const CardObject& card)
{
    return card.isCreditCard() ? fullList() : listWithoutLogo();
}

QVariantMap picturePositionObject(CardObject& card)
{
    // A stored code 6 on a card that is no credit card finds no entry here, since that card's list
    // leaves it out.
    return findObjectForPosition(card.picturePosition(), picturePositionList(card));
}

void setPicturePositionObject(CardObject& card, const QVariantMap& position)
{
    // A map without "ID" writes 0, because a missing value converts to 0.
    card.setPicturePosition(uint32_t(position.value("ID").toLongLong()));
}

QVariantMap findObjectForPosition(int64_t position, const PositionList& list)
{
    for (const QVariantMap& entry : list)
        if (entry.value("ID").toLongLong() == position)
            return entry;
    return {};
}

} // namespace PicturePositions
