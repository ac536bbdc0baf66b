/*
 * Keeps one image together with its card and the wallet's picture generation at that moment. Reads
 * compare this generation with the wallet's present one, so a change turns the image stale without
 * a call to clear it.
 */
#include "walletmodel/gui/CardPictureCache.h"

#include "walletmodel/WalletDatabaseFile.h"

void CardPictureCache::setCachedImage(const QImage& image, uint64_t cardId)
{
    m_image = image;
    m_cardId = cardId;
    m_generation = m_wallet.pictureGeneration();
}

bool CardPictureCache::holdsCurrentPicture() const
{
    // Identifier 0 marks the empty cache, so an image stored under 0 is not answered.
    return m_cardId != 0 && m_generation == m_wallet.pictureGeneration();
}

bool CardPictureCache::cachedImage(QImage* image, uint64_t* cardId) const
{
    const bool held = holdsCurrentPicture();
    if (image)
        *image = held ? m_image : QImage();
    if (cardId)
        *cardId = held ? m_cardId : 0;
    return held;
}

bool CardPictureCache::cachedImageForCard(uint64_t cardId, QImage* image) const
{
    if (!holdsCurrentPicture() || m_cardId != cardId)
        return false;
    if (image)
        *image = m_image;
    return true;
}

void CardPictureCache::clearCachedImage()
{
    m_image = QImage();
    m_cardId = 0;
}
