#pragma once
#include <QImage>

#include <cstdint>

class WalletDatabaseFile;

// The one picture the card views of a wallet keep decoded. It empties itself when any card's
// picture changes in the wallet or the wallet closes, so it never shows a picture the file no
// longer holds.
class CardPictureCache {
public:
    explicit CardPictureCache(const WalletDatabaseFile& wallet) : m_wallet(wallet) {}

    void setCachedImage(const QImage& image, uint64_t cardId);
    // The image and its card; false (and the card identifier 0) when the cache is empty.
    bool cachedImage(QImage* image, uint64_t* cardId) const;
    // The image only when it is that card's.
    bool cachedImageForCard(uint64_t cardId, QImage* image) const;
    void clearCachedImage();

private:
    bool holdsCurrentPicture() const;

    const WalletDatabaseFile& m_wallet;
    QImage m_image;
    uint64_t m_cardId = 0;
    uint64_t m_generation = 0;
};
