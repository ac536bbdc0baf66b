#include "app/WalletTreeRowPicture.h"

#include "appkit/services/CardUiService.h"
#include "appkit/services/NeighbourServices.h"
#include "walletmodel/CardObject.h"
#include "walletmodel/WalletDatabaseFile.h"

#include <QPainter>

namespace {

std::optional<WalletIcon> shortcutIcon(CardObject& shortcut)
{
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
    CardUiService* cardUi = NeighbourServices::cardUi();
    if (!cardUi || !object.walletFile() || !object.walletFile()->isOpen())
        return {};
    const bool small = size == RowPictureSize::Small;
    const auto iconImage = [&](const WalletIcon& icon) {
        return small ? cardUi->smallIconImage(icon) : cardUi->iconImage(icon);
    };
    auto* card = object.isCard() ? static_cast<CardObject*>(&object) : nullptr;
    if (!card || !card->isShortcut()) {
        const std::optional<WalletIcon> icon = object.icon();
        return icon ? iconImage(*icon) : QImage();
    }
    const int points = small ? 16 : 32;
    QImage picture(points, points, QImage::Format_ARGB32_Premultiplied);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    if (const std::optional<WalletIcon> icon = shortcutIcon(*card))
        painter.drawImage(QPoint(0, 0), iconImage(*icon));
    painter.drawImage(QPoint(0, 0), cardUi->iconSetImage(QStringLiteral("ShortcutOverlay%1.png").arg(points)));
    painter.end();
    return picture;
}
