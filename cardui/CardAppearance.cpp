/*
 * Sits between the wallet model's packed colours and picture objects and the Qt types used for
 * drawing. Both card colour setters run through one helper, which stores the new value, selects
 * the card and registers an undo step that calls the same setter with the old colour. Pictures are
 * decoded on demand through a cache that the caller supplies. The wallet's background colour is
 * stored directly.
 */
#include "cardui/CardAppearance.h"

#include "walletmodel/CardObject.h"
#include "walletmodel/ModelHost.h"
#include "walletmodel/WalletDatabaseFile.h"
#include "walletmodel/WalletModelConstants.h"
#include "walletmodel/gui/CardPictureCache.h"

#include <QCoreApplication>
#include <QFileInfo>

namespace CardAppearance {

namespace {

constexpr uint32_t kNoteCardType = 18;

// The cast cuts the fraction off: 0.5 gives 127.5 and so 127, not 128.
uint32_t packComponent(float component) { return uint32_t(int64_t(component * 255.0f)) & 0xFF; }

using ColorSetter = void (*)(CardObject&, const QColor&);

void changeColor(CardObject& card, const QColor& color, uint64_t oldPacked, void (CardObject::*store)(uint64_t),
                 const char* actionName, ColorSetter again)
{
    // The caller read oldPacked before the call, so the old colour outlives the store on the next
    // line.
    const QColor old = colorFromScalar(oldPacked);
    (card.*store)(scalarFromColor(color));
    WalletDatabaseFile* wallet = card.walletFile();
    // A card outside a wallet keeps the new colour, but nothing is selected and no undo is
    // registered.
    if (!wallet)
        return;
    if (ModelHost* host = wallet->modelHost())
        host->selectObject(card.objectid());
    // The step holds the old colour by value and no pointer to the card. As it calls the public
    // setter, running it registers the opposite step in turn.
    wallet->registerUndo(card.objectid(), QCoreApplication::translate("CardAppearance", actionName),
                         [old, again](WalletObject& object) {
                             // The cast below is valid only for a card, so the object found is
                             // tested first.
                             if (object.isCard())
                                 again(static_cast<CardObject&>(object), old);
                         });
}

} // namespace

QColor colorFromScalar(uint64_t packed)
{
    // 0x336699 gives red 0x99, green 0x66 and blue 0x33; bits from 24 up are ignored.
    return QColor::fromRgbF(float(packed & 0xFF) / 255.0f, float((packed >> 8) & 0xFF) / 255.0f,
                            float((packed >> 16) & 0xFF) / 255.0f, 1.0f);
}

uint32_t scalarFromColor(const QColor& color)
{
    const QColor rgb = color.toRgb();
    return packComponent(rgb.redF()) | packComponent(rgb.greenF()) << 8 | packComponent(rgb.blueF()) << 16;
}

QColor cardColor(CardObject& card) { return colorFromScalar(card.cardColorScalar()); }

QColor textColor(CardObject& card) { return colorFromScalar(card.textColorScalar()); }

void setCardColor(CardObject& card, const QColor& color)
{
    // The macro only marks the text for translation; changeColor looks it up at run time, so the
    // context "CardAppearance" must be the same in both places.
    changeColor(card, color, card.cardColorScalar(), &CardObject::setCardColorScalar,
                QT_TRANSLATE_NOOP("CardAppearance", "Card Color"), &setCardColor);
}

void setTextColor(CardObject& card, const QColor& color)
{
    changeColor(card, color, card.textColorScalar(), &CardObject::setTextColorScalar,
                QT_TRANSLATE_NOOP("CardAppearance", "Text Color"), &setTextColor);
}

QColor backgroundColor(WalletDatabaseFile& wallet) { return colorFromScalar(wallet.backgroundColorScalar()); }

void setBackgroundColor(WalletDatabaseFile& wallet, const QColor& color)
{
    wallet.setBackgroundColorScalar(scalarFromColor(color));
}

QImage picture(CardObject& card, CardPictureCache& cache)
{
    QImage image;
    if (cache.cachedImageForCard(card.objectid(), &image))
        return image;
    cache.clearCachedImage();
    const QVariant object = card.pictureObject();
    if (!object.isValid() || object.isNull())
        return {};
    // Bytes are decoded as they are, while a string is taken as a file path. Another type, a
    // missing file or undecodable data leaves the image null, and that null image is cached below.
    if (object.typeId() == QMetaType::QByteArray)
        image = QImage::fromData(object.toByteArray());
    else if (object.typeId() == QMetaType::QString && QFileInfo::exists(object.toString()))
        image = QImage(object.toString());
    cache.setCachedImage(image, card.objectid());
    return image;
}

bool isNoteCard(const CardObject& card) { return card.cardType() == kNoteCardType; }

bool isNoteOrPictureCard(const CardObject& card) { return isNoteCard(card) || card.cardType() == kPictureCardType; }

} // namespace CardAppearance
