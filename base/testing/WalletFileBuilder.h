#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// Wallet files of format versions 1 to 12 laid out byte by byte from the file layout, without
// any of the engine's writers, so that the readers of old versions (and the upgrader) are
// checked against the format itself. The engine cannot write these versions, and there are no
// sample files of them.
//
// Layout of every file: block 0 the header (access format 2, identifier "Kestrin ", the
// settings record at the start of the application area), block 1 the section directory,
// block 2 the one bitmap page, then the data blocks of the sections in number order (an index
// block level when a section has more than 24 blocks). Texts of the category document are
// written in UTF-8, with character references in "unicode:" icon names.
//
//     WalletDescription wallet(4);
//     wallet.categories = {{.name = u"Bank", .oldIndex = 1, .flag = true}};
//     wallet.cards = {RecordWords().shortField(0x0001, 1).text(0x8002, u"Visa").endMarker()};
//     wallet.secondCardEncoding = SectionEncoding::Plain;
//     writeWalletFile(wallet, path);
namespace walletfixture {

// Section numbers the builder gives the wallet's tables.
constexpr uint16_t kCategorySection = 2;
constexpr uint16_t kCardSection = 3;
constexpr uint16_t kSecondCardSection = 4;
constexpr uint16_t kFirstExtraSection = 5;

struct FixtureCategory {
    // In a fixed-size record a name of 32 units (a template name of 64) fills its field with no
    // terminator, as a damaged file could, so that the readers' bounds can be tested.
    std::u16string name{};
    // Versions 1 to 4: the index by which cards name their category (card field 0x0001).
    uint16_t oldIndex = 0;
    // Versions 5 and up: the id written into the category document.
    uint64_t id = 0;
    int16_t defaultCardType = 0;
    int16_t icon = 1;
    // Versions 1 to 4: bit 0 of byte 6.
    bool flag = false;
    // Version 4 records and category documents.
    std::u16string templateName{};
    // Category documents only.
    std::u16string customIconName{};
    std::vector<FixtureCategory> children{};
};

enum class SectionEncoding {
    Plain,
    // Every word inverted; the flags word says so (0x0080 first section, 0x0100 second).
    Complemented,
    // First card section only: the words as `wholeSectionCipher` gives them, flag 0x0002.
    EncryptedWhole,
};

struct WalletDescription {
    explicit WalletDescription(uint16_t formatVersion) : version(formatVersion) {}

    uint16_t version;
    // Versions 1 to 4 store them as fixed-size records (80 bytes, 208 in version 4), all
    // top-level; later versions as the category document.
    std::vector<FixtureCategory> categories;
    // Records (word 0 = length) of the card section and of the second card section.
    std::vector<std::vector<uint16_t>> cards;
    std::vector<std::vector<uint16_t>> secondCards;
    SectionEncoding cardEncoding = SectionEncoding::Complemented;
    SectionEncoding secondCardEncoding = SectionEncoding::Complemented;
    // The first card section's words in, the stored words out.
    std::function<std::vector<uint16_t>(const std::vector<uint16_t>&)> wholeSectionCipher;

    // Flag bits joined to the ones the builder sets from the encodings (and 0x0200 from
    // version 7 on, which the card table sets when it makes its sections).
    uint16_t flags = 0;
    uint16_t encryptionType = 5;
    // Settings word 4; 0 takes the version's: the record size 80 or 208, 144 for documents.
    uint16_t categoryMarker = 0;
    // Bytes written over the settings record last; each must lie inside the version's record.
    std::vector<std::pair<uint32_t, std::vector<uint8_t>>> settingsBytes;
    uint32_t commitCounter = 1;
    // Block-file access format: 2, or 0 and 1 for the oldest files, which have no bitmap page
    // (the directory follows the header and section 1 is left empty).
    uint16_t accessFormat = 2;
    // Further sections of 1-byte units (kind 3), numbered from kFirstExtraSection on.
    std::vector<std::vector<uint8_t>> byteSections;
};

// Stored settings-record length of a version (84, 96, 164 or 168).
uint16_t settingsLength(uint16_t version);
// One category record of versions 1 to 4 (recordSize 80 or 208).
std::vector<uint8_t> categoryRecord(const FixtureCategory& category, uint32_t recordSize);
// The category document: WBXML header, root element 6 and one element 7 per category.
std::vector<uint8_t> categoryDocument(const std::vector<FixtureCategory>& categories);

// The whole file. Throws std::invalid_argument for what the layout cannot hold.
std::vector<uint8_t> walletFileBytes(const WalletDescription& wallet);
void writeWalletFile(const WalletDescription& wallet, const std::string& path);

} // namespace walletfixture
