#pragma once
#include "walletdb/DDCardRec.h"

#include <cstdint>
#include <string>

namespace DBWallet {

// The emergency password-reset card: a card that keeps a random pad and, as printable text, the
// wallet's key material combined with that pad, in four keys of 16 hex digits and a key id.
// With the four keys typed back the key material is recovered without the password.
class DDResetRecord : public DDCardRec {
public:
    static constexpr uint32_t kKeyMaterialSize = 32;
    static constexpr uint32_t kPadSize = 32;
    // Short field 7 holds this value on a reset card.
    static constexpr uint16_t kResetCardKind = 101;
    static constexpr uint16_t kKeyFieldIds[4] = {0x801D, 0x801E, 0x801F, 0x8020};

    static constexpr uint32_t kCardType = 17;
    static constexpr uint16_t kIcon = 7;

    static constexpr uint16_t FIELD_SPECIAL_KIND = 0x0007;
    static constexpr uint16_t FIELD_RESET_MARK = 0x0010;
    static constexpr uint16_t FIELD_PAPER_LOCATION = 0x8007;
    static constexpr uint16_t FIELD_WALLET_NAME = 0x8017;
    static constexpr uint16_t FIELD_DATE = 0x8018;
    static constexpr uint16_t FIELD_KEY_ID = 0x8019;
    static constexpr uint16_t FIELD_SEPARATOR = 0x801C;
    static constexpr uint16_t FIELD_PAD = 0xC007;

    // A new reset card under the category (a new unique card id for ~0), with a fresh pad.
    [[nodiscard]] uint32_t create(uint64_t parentId, uint64_t cardId);
    [[nodiscard]] uint32_t setWalletName(const wchar_t* name);
    [[nodiscard]] uint32_t setDate(const wchar_t* date);
    // Writes the key id and the key material (at least 32 bytes) combined with the pad, making
    // the pad first when the card has none.
    [[nodiscard]] uint32_t setKeys(uint64_t keyId, const uint8_t* keyMaterial);
    // The key id read back from its hex text; 0 when the field is missing.
    uint64_t getKeyId() const;
    // The key material recovered from the four key fields (a missing field counts as empty).
    void recoverKey(uint8_t keyMaterial[kKeyMaterialSize]) const;
    // Whether the four key fields recover exactly this key material.
    bool checkKeys(const uint8_t* keyMaterial, uint32_t length) const;
    std::wstring getPaperLocation() const;
    [[nodiscard]] uint32_t setPaperLocation(const wchar_t* location);
    bool isResetCard() const;
    // A fresh pad of 32 random bytes; 1011 when the platform gives no random bytes.
    [[nodiscard]] uint32_t makePad();

    // Parses typed keys as hex, one after the other, into 32 bytes: digits are 0-9, a-f and A-F,
    // every other character (blanks, dashes) is skipped, two digits make a byte, bytes past the
    // buffer are dropped and the rest of the buffer is zero. A null key counts as empty.
    static void parseKeys(const wchar_t* const keys[4], uint8_t bytes[kKeyMaterialSize]);

    // XORs bytes with the card's pad over the pad's length (at most `length` bytes).
    void applyPad(uint8_t* bytes, uint32_t length) const;

private:
    [[nodiscard]] uint32_t setLabelledText(uint16_t id, const wchar_t* text, const wchar_t* label);
    std::wstring textField(uint16_t id) const;
};

} // namespace DBWallet
