#pragma once
#include <QColor>
#include <QImage>

#include <cstdint>

class CardObject;
class CardPictureCache;
class WalletDatabaseFile;

// The card colours as colours, with undo, the decoded card picture and the note and picture card
// tests, over the model's packed colours and picture objects.
namespace CardAppearance {

// Red in bits 0-7, green 8-15, blue 16-23; each component the byte / 255, opaque.
QColor colorFromScalar(uint64_t packed);
// Each sRGB component × 255, truncated toward zero, its low 8 bits.
uint32_t scalarFromColor(const QColor& color);

QColor cardColor(CardObject& card);
QColor textColor(CardObject& card);
// Stores the colour, selects the card and registers the undo step ("Card Color", "Text Color"),
// which finds the card again by its identifier.
void setCardColor(CardObject& card, const QColor& color);
void setTextColor(CardObject& card, const QColor& color);

QColor backgroundColor(WalletDatabaseFile& wallet);
// No undo.
void setBackgroundColor(WalletDatabaseFile& wallet, const QColor& color);

// The card's picture decoded (embedded bytes, or a linked file that exists); none when it has
// none. The result, none included, stays in the cache until the model empties it.
QImage picture(CardObject& card, CardPictureCache& cache);

bool isNoteCard(const CardObject& card);
// The field of a note card's text; other cards' first fields share the identifier.
inline constexpr uint32_t kNoteTextFieldId = 32790;
bool isNoteOrPictureCard(const CardObject& card);

} // namespace CardAppearance
