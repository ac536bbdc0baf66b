#pragma once
#include <cstdint>
#include <memory>

class CardObject;
class WalletDatabaseFile;

// Copy and paste of one wallet's cards through the application's clipboard; the facade makes and
// reads the data (cardMimeData, addCardFromMimeData). Needs a GUI application: without one there
// is no clipboard and every call answers false.
class CardClipboard {
public:
    explicit CardClipboard(WalletDatabaseFile& wallet) : m_wallet(wallet) {}

    bool copyCardToPasteboard(uint64_t cardId);
    // Adds the card on the clipboard to the category; false, with nothing changed, when the
    // clipboard holds no sound card.
    bool pasteFromPasteboardToCategory(uint64_t categoryId, std::shared_ptr<CardObject>* newObject = nullptr);
    static bool pasteboardContainsCard();

private:
    WalletDatabaseFile& m_wallet;
};
