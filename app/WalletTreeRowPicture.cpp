/*
 * Makes the picture shown beside a wallet object, in one of two sizes. An ordinary object gets its
 * icon's image as the icon list returns it, while a shortcut is painted on a new transparent
 * image: first the icon that shortcutIcon picks, then the overlay.
 */
#include "app/WalletTreeRowPicture.h"

#include "cardui/IconList.h"
#include "walletmodel/CardObject.h"
#include "walletmodel/WalletDatabaseFile.h"

#include <QPainter>

namespace {

std::optional<WalletIcon> shortcutIcon(CardObject& shortcut)
{
    // The source is looked up on each call, so a new picture follows a change to the source card's
    // icon.
    WalletDatabaseFile* wallet = shortcut.walletFile();
    const std::shared_ptr<WalletObject> source = wallet ? wallet->objectWithID(shortcut.sourceCardId()) : nullptr;
    if (source) {
        if (const std::optional<WalletIcon> icon = source->icon())
            return icon;
    }
    return shortcut.icon();
}

} // namespace

QImage walletTreeRowPicture(WalletObject& object, RowPictureSize size)
{
    if (!object.walletFile() || !object.walletFile()->isOpen())
        return {};
    IconList& icons = IconList::sharedIconList();
    const bool small = size == RowPictureSize::Small;
    const auto iconImage = [&](const WalletIcon& icon) {
        return small ? icons.getSmallImageForIcon(icon) : icons.getImageForIcon(icon);
    };
    auto* card = object.isCard() ? static_cast<CardObject*>(&object) : nullptr;
    if (!card || !card->isShortcut()) {
        const std::optional<WalletIcon> icon = object.icon();
        return icon ? iconImage(*icon) : QImage();
    }
    // The number also picks the overlay: 16 loads ShortcutOverlay16.png, 32 loads
    // ShortcutOverlay32.png.
    const int points = small ? 16 : 32;
    QImage picture(points, points, QImage::Format_ARGB32_Premultiplied);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    // With no icon at all, the overlay is still drawn, alone on the transparent image.
    if (const std::optional<WalletIcon> icon = shortcutIcon(*card))
        painter.drawImage(QPoint(0, 0), iconImage(*icon));
    painter.drawImage(QPoint(0, 0), icons.namedImage(QStringLiteral("ShortcutOverlay%1.png").arg(points)));
    painter.end();
    return picture;
}
