/*
 * Writes the cards of a wallet below category elements that already exist. writeCards() has the
 * wallet pass each card to listCard(), and writeCard() then adds the element, its attributes, its
 * embedded files and, in plain mode, its fields; otherwise the protected part travels as one
 * Base64 attribute. The contents of embedded files are gathered in one element under the root,
 * which the cards refer to by id. An exception met during the walk is held in m_failure until the
 * walk has returned.
 */
#include "walletmodel/xml/ToXmlRecordLister.h"

#include "walletdb/DDCardRec.h"
#include "walletdb/EmbeddedFileBuffer.h"
#include "walletdb/RecordText.h"
#include "walletdb/WalletDatabase.h"
#include "walletmodel/xml/Base64.h"
#include "walletmodel/xml/ToXmlFieldLister.h"
#include "walletmodel/xml/WltXmlConverter.h"
#include "walletmodel/xml/XmlAttributeWriter.h"

#include <iterator>

using DBWallet::DDCardRec;

namespace {

// Indexed by the stored position, 0 for "center" to 6 for "logo", so the order is part of the
// format.
constexpr const char* kBitmapPositions[] = {"center",    "tile",       "upperleft", "upperright",
                                            "lowerleft", "lowerright", "logo"};

// Display flags of a card.
constexpr uint16_t kRememberHiddenFields = 0x01;
constexpr uint16_t kShowHiddenFields = 0x02;
constexpr uint16_t kRoundCorners = 0x04;
constexpr uint16_t kShowBorder = 0x08;
constexpr uint16_t kShowScrollBars = 0x20;
constexpr uint16_t kShowIcon = 0x40;

// The protected-part hash: a length word of 9 and eight words of MD5.
constexpr uint16_t kHashLengthWord = 9;
// The encrypted block begins with the delimiter's id and flags, which the document leaves out.
constexpr uint32_t kDelimiterWords = 2;

// A result of the engine's listing that the lenient export passes over: a record of invalid
// length.
constexpr uint32_t kInvalidRecordLength = DBWallet::DBW_INVALID_RECORD_LENGTH;

} // namespace

WltXmlConverter::ToXmlRecordLister::ToXmlRecordLister(DBWallet::WalletDatabase& wallet, xmlNode* root,
                                                      const std::unordered_map<uint64_t, xmlNode*>& categories,
                                                      bool plainMode, bool lenient)
    : m_wallet(wallet), m_root(root), m_categories(categories), m_plainMode(plainMode), m_lenient(lenient)
{}

// A held exception is thrown before the result is looked at, as it says more than the code.
// Lenient mode takes kInvalidRecordLength for success and keeps the cards written so far; any
// other nonzero result throws in both modes.
void WltXmlConverter::ToXmlRecordLister::writeCards()
{
    const uint32_t result = m_wallet.forEachCard(*this, m_plainMode);
    m_failure.rethrowIfAny();
    if (result && !(m_lenient && result == kInvalidRecordLength))
        throw WltXmlConverter::Exception(L"Wallet exception %d", int(result));
}

uint32_t WltXmlConverter::ToXmlRecordLister::listCard(uint32_t, DDCardRec& card)
{
    return m_failure.guard([&] {
        writeCard(card);
        return DBWallet::RESULT_OK;
    });
}

// A card whose parent has no element in `m_categories` is left out without an error. This is
// decided before anything is created, so such a card leaves no empty "cards" element behind.
void WltXmlConverter::ToXmlRecordLister::writeCard(DDCardRec& card)
{
    const auto category = m_categories.find(card.LongLongFieldValue(DDCardRec::PARENT_ID));
    if (category == m_categories.end())
        return;
    const std::wstring name = DBWallet::recordText(card, DDCardRec::NAME);
    xmlNode* element = newChild(cardsElementOf(category->second), "card");
    writeAttributes(element, card, name);
    writeEmbeddedFile(element, card, DDCardRec::SLOT_PICTURE, name);
    writeEmbeddedFile(element, card, DDCardRec::SLOT_ATTACHMENT, name);
    if (m_plainMode)
        WltXmlConverter::ToXmlFieldLister(card, name.c_str()).write(newChild(element, "fields"));
}

// Attributes other than the name and the id depend on the record having the field or state, so a
// missing field stays distinguishable from one that holds 0.
void WltXmlConverter::ToXmlRecordLister::writeAttributes(xmlNode* element, const DDCardRec& card,
                                                         const std::wstring& name)
{
    XmlAttributeWriter attributes(element, L"card", name.c_str());
    uint16_t value = 0;
    uint32_t longValue = 0;
    // GetCardType alone wouldn't show whether the type is stored, so the field is looked for
    // first; a card without one gets no "type".
    if (card.FindField(DDCardRec::CARD_TYPE)) {
        uint32_t type = 0;
        card.GetCardType(type);
        attributes.decimal("type", type);
    }
    attributes.name(name.c_str());
    if (card.IsShortcut())
        attributes.format("shortcutSourceCardId", "0x%llx", (unsigned long long)card.GetShortcutSourceId());
    if (card.GetFileState(DDCardRec::SLOT_PICTURE) == DDCardRec::FILE_LINKED)
        attributes.text("linkedGraphicsFilespec", DBWallet::recordText(card, DDCardRec::PICTURE_PATH).c_str());
    if (card.GetFileState(DDCardRec::SLOT_ATTACHMENT) == DDCardRec::FILE_LINKED)
        attributes.text("linkedFilespec", DBWallet::recordText(card, DDCardRec::ATTACHMENT_PATH).c_str());
    attributes.format("id", "0x%llx", (unsigned long long)card.LongLongFieldValue(DDCardRec::CARD_ID));
    // Written as signed: the word 0xFFFF becomes -1.
    if (card.GetShortField(DDCardRec::ICON, value))
        attributes.decimal("iconNumber", int16_t(value));
    if (card.GetLongField(DDCardRec::BACKGROUND_COLOUR, longValue))
        attributes.format("backColor", "0x%06x", longValue);
    if (card.GetLongField(DDCardRec::TEXT_COLOUR, longValue))
        attributes.format("textColor", "0x%06x", longValue);
    // The record stores "off" and the document "enable", so the value is turned round: 0 gives
    // true.
    if (card.GetShortField(DDCardRec::FILLGATE_OFF, value))
        attributes.boolean("enableFillgate", value == 0);
    if (card.FindField(DDCardRec::TEMPLATE_NAME))
        attributes.text("templateName", DBWallet::recordText(card, DDCardRec::TEMPLATE_NAME).c_str());
    if (card.GetShortField(DDCardRec::FLEXIBLE_VIEW, value))
        attributes.boolean("useFlexView", value == 1);
    if (card.GetShortField(DDCardRec::PICTURE_POSITION, value)) {
        // Checked before the table is indexed; 7 is the first value refused.
        if (value >= std::size(kBitmapPositions))
            throw WltXmlConverter::Exception(L"Unknown bitmap position");
        attributes.ascii("bitmapPosition", kBitmapPositions[value]);
    }
    // For 0x4C (0x40, 0x08 and 0x04) the card has a border, an icon, no scroll bars, round
    // corners, and hidden fields as "hidden".
    if (card.GetShortField(DDCardRec::DISPLAY_FLAGS, value)) {
        attributes.boolean("showBorder", value & kShowBorder);
        attributes.boolean("showIcon", value & kShowIcon);
        attributes.boolean("showScrollBars", value & kShowScrollBars);
        attributes.ascii("cardCorner", value & kRoundCorners ? "round" : "square");
        // Show wins over remember: 0x03 gives "show", 0x01 "remember".
        attributes.ascii("hiddenFields", value & kShowHiddenFields       ? "show"
                                         : value & kRememberHiddenFields ? "remember"
                                                                         : "hidden");
    }
    if (card.FindField(DDCardRec::CUSTOM_ICON_NAME)) {
        const std::wstring icon = DBWallet::recordText(card, DDCardRec::CUSTOM_ICON_NAME);
        if (m_lenient)
            attributes.textOrEmpty("customIconName", icon.c_str());
        else
            attributes.text("customIconName", icon.c_str());
    }
    // The length word counts itself, hence 9 for eight words, and the message subtracts one. It
    // must be checked before hash[1] to hash[8] are read.
    if (const uint16_t* hash = card.GetBinaryFieldPtr(DDCardRec::PROTECTED_HASH)) {
        if (hash[0] != kHashLengthWord)
            throw WltXmlConverter::Exception(L"Unexpected hash size: %hd", short(hash[0] - 1));
        attributes.format("encryptedDataHash", "0x%04x%04x%04x%04x%04x%04x%04x%04x", hash[1], hash[2], hash[3], hash[4],
                          hash[5], hash[6], hash[7], hash[8]);
    }
    if (!m_plainMode)
        writeEncryptedData(attributes, card, name);
}

void WltXmlConverter::ToXmlRecordLister::writeEncryptedData(XmlAttributeWriter& attributes, const DDCardRec& card,
                                                            const std::wstring& name)
{
    const uint16_t* block = nullptr;
    uint32_t length = 0;
    // The length check also keeps the subtraction of kDelimiterWords below from wrapping round.
    // Lenient mode writes the card without the attribute.
    if (!card.GetEncryptedPart(block, length) || length <= kDelimiterWords) {
        if (m_lenient)
            return;
        throw WltXmlConverter::Exception(L"Card found with empty encrypted data");
    }
    // Only an encrypted block can travel: the import marks what it reads as encrypted.
    if (!card.IsEncrypted())
        throw WltXmlConverter::Exception(L"Card %ls is not encrypted; export without encryption instead", name.c_str());
    // Two bytes per word after the delimiter: a block of 10 words gives 16 bytes.
    ByteBuffer bytes(2 * (length - kDelimiterWords));
    if (bytes.empty())
        throw WltXmlConverter::Exception(L"Wallet exception %d", int(DBWallet::DDR_CAN_NOT_ALLOCATE_MEMORY));
    // Low byte first, whatever the byte order of the machine: 0x1234 becomes 0x34, 0x12.
    for (uint32_t i = kDelimiterWords; i < length; ++i) {
        bytes.data()[2 * (i - kDelimiterWords)] = uint8_t(block[i]);
        bytes.data()[2 * (i - kDelimiterWords) + 1] = uint8_t(block[i] >> 8);
    }
    const ByteBuffer text = base64Encode(bytes.data(), bytes.size());
    attributes.ascii("encryptedData", reinterpret_cast<const char*>(text.data()));
}

// Adds the card's reference to an embedded file; linked files are already covered by the
// attributes. The picture and the attachment go through the same code and differ in "isGraphics".
void WltXmlConverter::ToXmlRecordLister::writeEmbeddedFile(xmlNode* element, const DDCardRec& card, int slot,
                                                           const std::wstring& name)
{
    if (card.GetFileState(slot) != DDCardRec::FILE_EMBEDDED)
        return;
    const uint16_t section = card.GetEmbeddedFileId(slot);
    XmlAttributeWriter attributes(newChild(element, "embeddedFile"), L"card", name.c_str());
    attributes.text("filename", DBWallet::recordText(card, DDCardRec::pathFieldOf(slot)).c_str());
    attributes.boolean("isGraphics", slot == DDCardRec::SLOT_PICTURE);
    attributes.decimal("embeddedFileID", section);
    // insert() reports true only for a section not seen before. Two cards that share section 5
    // both refer to id 5, but its data is written once.
    if (m_writtenFiles.insert(section).second)
        writeFileData(section, card, slot);
}

void WltXmlConverter::ToXmlRecordLister::writeFileData(uint16_t section, const DDCardRec& card, int slot)
{
    // Plain mode writes the file's bytes; encrypted mode the whole record as the wallet keeps it
    // (plain length, digest and the encrypted data), which the import stores as it is.
    ByteBuffer record;
    // Points into `record` or `file`, so both are declared outside the branches and live until the
    // bytes are encoded.
    const uint8_t* bytes = nullptr;
    uint32_t length = 0;
    DBWallet::EmbeddedFileBuffer file;
    uint32_t result = 0;
    if (m_plainMode) {
        result = card.ReadEmbeddedFile(m_wallet, slot, file, true);
        bytes = file.payload();
        length = file.length();
    } else {
        result = card.GetEmbeddedFileRecord(m_wallet, slot, record);
        bytes = record.data();
        length = record.size();
    }
    if (result)
        throw WltXmlConverter::Exception(L"Wallet exception %d", int(result));
    // Created with the first file that could be read, so a document without embedded files has no
    // such element.
    if (!m_embeddedFiles)
        m_embeddedFiles = newChild(m_root, "embeddedFiles");
    XmlAttributeWriter attributes(newChild(m_embeddedFiles, "file"), L"card", nullptr);
    attributes.decimal("id", section);
    const ByteBuffer text = base64Encode(bytes, length);
    // A file without bytes encodes to an empty buffer, which has no NUL to end a string, so "" is
    // passed instead.
    attributes.ascii("data", text.empty() ? "" : reinterpret_cast<const char*>(text.data()));
}

xmlNode* WltXmlConverter::ToXmlRecordLister::cardsElementOf(xmlNode* category)
{
    // A reference into the map: a new category starts as null and the element made below is stored
    // through it. If creating it throws, the null stays and a later call tries again.
    xmlNode*& cards = m_cardsElements[category];
    if (!cards) {
        xmlNode* created = xmlNewNode(nullptr, BAD_CAST "cards");
        if (!created)
            throw WltXmlConverter::Exception(L"Wallet exception %d", int(DBWallet::DDR_CAN_NOT_ALLOCATE_MEMORY));
        // "cards" goes in front of what the category already holds, such as nested categories.
        cards = category->children ? xmlAddPrevSibling(category->children, created) : xmlAddChild(category, created);
    }
    return cards;
}

// Throws instead of answering null, so callers can use the element at once.
xmlNode* WltXmlConverter::ToXmlRecordLister::newChild(xmlNode* parent, const char* name)
{
    xmlNode* child = xmlNewChild(parent, nullptr, BAD_CAST name, nullptr);
    if (!child)
        throw WltXmlConverter::Exception(L"Wallet exception %d", int(DBWallet::DDR_CAN_NOT_ALLOCATE_MEMORY));
    return child;
}
