/*
 * Builds and reads back a card that holds key material as printable hex, masked with a random pad
 * kept on the same card. On the way in, setKeys copies the material, XORs it with the pad and
 * writes four hex texts; on the way out, recoverKey parses those texts and XORs with the same pad.
 * The pad therefore has to stay unchanged between the two. Buffers that held the pad or the key
 * material are wiped once they have been used.
 */
#include "walletdb/DDResetRecord.h"

#include "base/PlatformFactory.h"
#include "base/SecureWipe.h"
#include "walletdb/blockfile/ResultCodes.h"

#include <cstring>

namespace DBWallet {

namespace {

constexpr uint16_t kHiddenFieldType = 1;
// Four keys of 8 bytes cover the 32 bytes of key material exactly; each prints as 16 hex digits.
constexpr uint32_t kBytesPerKey = 8;

int hexDigit(wchar_t c)
{
    if (c >= L'0' && c <= L'9')
        return c - L'0';
    if (c >= L'a' && c <= L'f')
        return c - L'a' + 10;
    if (c >= L'A' && c <= L'F')
        return c - L'A' + 10;
    return -1;
}

// Appends the bytes of one hex text at `filled`, stopping at the end of the buffer.
void parseHex(const wchar_t* text, uint8_t* bytes, uint32_t size, uint32_t& filled)
{
    // A pending high digit lives for one text, so an odd last digit is dropped and does not pair
    // with the next key. "1A-2b3" gives the bytes 0x1A and 0x2B, and the 3 is lost.
    int high = -1;
    for (const wchar_t* c = text; c && *c && filled < size; ++c) {
        const int digit = hexDigit(*c);
        if (digit < 0)
            continue;
        if (high < 0) {
            high = digit;
        } else {
            bytes[filled++] = uint8_t(high << 4 | digit);
            high = -1;
        }
    }
}

// Lowercase hex digits, two per byte in byte order.
std::wstring hexText(const uint8_t* bytes, uint32_t count)
{
    static const wchar_t digits[] = L"0123456789abcdef";
    std::wstring text;
    for (uint32_t i = 0; i < count; ++i) {
        text += digits[bytes[i] >> 4];
        text += digits[bytes[i] & 0x0F];
    }
    return text;
}

} // namespace

// Each step runs only if the ones before it succeeded, and the first failing code is returned;
// fields already put by then stay in the record.
uint32_t DDResetRecord::create(uint64_t parentId, uint64_t cardId)
{
    uint32_t result = CreateCard(L"Emergency Password Reset Key", parentId, int32_t(kCardType), cardId);
    if (!result)
        result = PutShortField(FIELD_SPECIAL_KIND, kResetCardKind);
    if (!result)
        result = makePad();
    if (!result)
        result = PutShortField(FIELD_RESET_MARK, 1);
    if (!result)
        result = SetIcon(kIcon);
    return result;
}

uint32_t DDResetRecord::setLabelledText(uint16_t id, const wchar_t* text, const wchar_t* label)
{
    if (uint32_t result = SetCharField(id, text))
        return result;
    return SetFieldLabel(id, label);
}

uint32_t DDResetRecord::setWalletName(const wchar_t* name)
{
    return setLabelledText(FIELD_WALLET_NAME, name, L"Wallet Name");
}

uint32_t DDResetRecord::setDate(const wchar_t* date) { return setLabelledText(FIELD_DATE, date, L"Date"); }

// Replacing the pad makes key fields written under the former one unrecoverable, so setKeys has to
// follow.
uint32_t DDResetRecord::makePad()
{
    // Word 0 counts itself: 1 + 32 / 2 = 17 words, of which 16 carry the random bytes.
    uint16_t block[1 + kPadSize / 2] = {uint16_t(1 + kPadSize / 2)};
    cpplib::TCRefPtr<cpplib::CryptoSystem> crypto = GetPlatform()->getCryptoSystem();
    // A pad that is not random would give the key material away with the printed keys.
    if (!crypto || !crypto->getRandomBytes(reinterpret_cast<uint8_t*>(block + 1), int(kPadSize))) {
        cpplib::secureWipe(block, sizeof block);
        return DCR_CANT_ENCRYPT;
    }
    const uint32_t result = SetBinaryField(FIELD_PAD, block);
    cpplib::secureWipe(block, sizeof block);
    return result;
}

// XOR is its own inverse, so this one routine both masks in setKeys and unmasks in recoverKey.
// Without a pad the bytes stay as they are.
void DDResetRecord::applyPad(uint8_t* bytes, uint32_t length) const
{
    const uint16_t* pad = GetBinaryFieldPtr(FIELD_PAD);
    if (!pad)
        return;
    // GetBinaryFieldPtr answers null for a length word of 0, so the subtraction cannot wrap. A
    // length word of 17 gives 2 * 16 = 32 bytes.
    const uint32_t padBytes = 2 * (uint32_t(pad[0]) - 1);
    const auto* padData = reinterpret_cast<const uint8_t*>(pad + 1);
    for (uint32_t i = 0; i < padBytes && i < length; ++i)
        bytes[i] ^= padData[i];
}

uint32_t DDResetRecord::setKeys(uint64_t keyId, const uint8_t* keyMaterial)
{
    if (!GetBinaryFieldPtr(FIELD_PAD))
        if (uint32_t result = makePad())
            return result;

    // The XOR works on a copy, which leaves the caller's key material untouched.
    uint8_t combined[kKeyMaterialSize];
    std::memcpy(combined, keyMaterial, sizeof combined);
    applyPad(combined, sizeof combined);

    uint8_t idBytes[sizeof keyId];
    std::memcpy(idBytes, &keyId, sizeof idBytes);
    // The id is printed in memory order, so on a little-endian machine 0x0102030405060708 reads
    // "0807060504030201"; getKeyId copies the bytes back the same way.
    uint32_t result = setLabelledText(FIELD_KEY_ID, hexText(idBytes, sizeof idBytes).c_str(), L"Key ID");
    if (!result)
        result = setLabelledText(FIELD_SEPARATOR, L"----", L"----");
    static const wchar_t* const labels[4] = {L"Key1", L"Key2", L"Key3", L"Key4"};
    for (int k = 0; k < 4 && !result; ++k) {
        std::wstring key = hexText(combined + k * kBytesPerKey, kBytesPerKey);
        result = setLabelledText(kKeyFieldIds[k], key.c_str(), labels[k]);
        if (!result)
            result = SetFieldType(kKeyFieldIds[k], kHiddenFieldType);
        // This also runs when storing the key failed, because the loop tests the result
        // afterwards.
        cpplib::secureWipe(key.data(), key.size() * sizeof(wchar_t));
    }
    cpplib::secureWipe(combined, sizeof combined);
    return result;
}

uint64_t DDResetRecord::getKeyId() const
{
    if (!FindField(FIELD_KEY_ID))
        return 0;
    const std::wstring text = textField(FIELD_KEY_ID);
    // Zeroed first, so a text with fewer than 16 digits leaves the remaining bytes of the id at 0.
    uint8_t bytes[sizeof(uint64_t)] = {};
    uint32_t filled = 0;
    parseHex(text.c_str(), bytes, sizeof bytes, filled);
    uint64_t id = 0;
    std::memcpy(&id, bytes, sizeof id);
    return id;
}

void DDResetRecord::parseKeys(const wchar_t* const keys[4], uint8_t bytes[kKeyMaterialSize])
{
    std::memset(bytes, 0, kKeyMaterialSize);
    // Shared by the four calls, so each key continues where the one before it stopped.
    uint32_t filled = 0;
    for (int k = 0; k < 4; ++k)
        parseHex(keys[k], bytes, kKeyMaterialSize, filled);
}

void DDResetRecord::recoverKey(uint8_t keyMaterial[kKeyMaterialSize]) const
{
    // The strings must outlive the parsing, since keys points into them.
    std::wstring texts[4];
    const wchar_t* keys[4];
    for (int k = 0; k < 4; ++k) {
        texts[k] = textField(kKeyFieldIds[k]);
        keys[k] = texts[k].c_str();
    }
    parseKeys(keys, keyMaterial);
    for (std::wstring& text : texts)
        cpplib::secureWipe(text.data(), text.size() * sizeof(wchar_t));
    applyPad(keyMaterial, kKeyMaterialSize);
}

bool DDResetRecord::checkKeys(const uint8_t* keyMaterial, uint32_t length) const
{
    if (!keyMaterial || length != kKeyMaterialSize)
        return false;
    uint8_t recovered[kKeyMaterialSize];
    recoverKey(recovered);
    const bool same = std::memcmp(recovered, keyMaterial, kKeyMaterialSize) == 0;
    cpplib::secureWipe(recovered, sizeof recovered);
    return same;
}

std::wstring DDResetRecord::getPaperLocation() const { return textField(FIELD_PAPER_LOCATION); }

uint32_t DDResetRecord::setPaperLocation(const wchar_t* location)
{
    return SetCharField(FIELD_PAPER_LOCATION, location);
}

bool DDResetRecord::isResetCard() const { return ShortFieldEquals(FIELD_SPECIAL_KIND, kResetCardKind); }

std::wstring DDResetRecord::textField(uint16_t id) const
{
    // A text never has more characters than the record has words.
    std::wstring text(GetLength() + 1, L'\0');
    if (!GetCharField(id, text.data(), text.size()))
        return {};
    // Cuts the record-sized buffer at the terminator, so callers get no trailing null characters.
    text.resize(std::wcslen(text.c_str()));
    return text;
}

} // namespace DBWallet
