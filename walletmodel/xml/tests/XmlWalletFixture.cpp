/*
 * Builds a wallet with known content and turns any unlocked wallet into text that two tests can
 * compare. makeSampleWallet() fills settings, nested categories, cards, a shortcut and attached
 * files, then commits and closes the file. snapshotOf() reads settings, categories and cards back
 * through SnapshotLister and addCategories(). Failures in either are recorded as non-fatal test
 * failures, so the work carries on and a later mismatch may only be the result of an earlier
 * message. Callers unlock a wallet before they take its snapshot.
 */
#include "XmlWalletFixture.h"

#include "walletdb/Category.h"
#include "walletdb/CategoryList.h"
#include "walletdb/DDCardRec.h"
#include "walletdb/DDCardRecLister.h"
#include "walletdb/EmbeddedFileBuffer.h"
#include "walletdb/RecordText.h"
#include "walletdb/SettingsRecord.h"

#include <gtest/gtest.h>

#include <dirent.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <ostream>

using DBWallet::Category;
using DBWallet::DDCardRec;
using DBWallet::SettingsRecord;

// Serves for existing files and for new ones alike: created is required by the call but not looked
// at. When opening fails, the test is marked as failed and the wallet object is still returned, so
// the pointer is not null.
std::unique_ptr<DBWallet::Wallet> openWallet(const std::wstring& path, uint32_t creationVersion, uint32_t modeFlags)
{
    auto wallet = std::make_unique<DBWallet::Wallet>(creationVersion);
    bool created = false;
    EXPECT_EQ(wallet->openFile(path.c_str(), created, modeFlags, 0), 0u);
    return wallet;
}

namespace {

// The caller owns the result until it passes it to addChild or appendCategory; nothing here
// deletes it afterwards. Null names are handed to the setters as they are.
Category* newCategory(uint64_t id, const wchar_t* name, int16_t icon, int16_t defaultType, const wchar_t* customIcon,
                      const wchar_t* defaultTemplate)
{
    auto* category = new Category;
    category->setId(id);
    category->setName(name);
    category->setIconNumber(icon);
    category->setDefaultCardType(defaultType);
    category->setCustomIconName(customIcon);
    category->setDefaultTemplateName(defaultTemplate);
    return category;
}

// Repeatable bytes that do not simply recur. i * 31 alone would repeat every 256 bytes; i >> 7
// adds one more for every 128. With seed 3, byte 0 is 3, byte 1 is 34 and byte 256 is 5 instead of
// 3, so neighbouring blocks of 256 bytes differ and a missing one shows.
std::vector<uint8_t> pattern(size_t size, uint8_t seed)
{
    std::vector<uint8_t> bytes(size);
    for (size_t i = 0; i < size; ++i)
        bytes[i] = uint8_t(seed + i * 31 + (i >> 7));
    return bytes;
}

// A failure is reported at this line whatever the step, so what has to name the step.
void expectOk(uint32_t result, const char* what) { EXPECT_EQ(result, 0u) << what; }

} // namespace

SampleIds makeSampleWallet(const std::wstring& path, const wchar_t* password, uint32_t version)
{
    // The ids need all 64 bits: cut to 32, banking and visa would both be 1. The shortcut's place
    // holds 0 until CreateShortcut has produced its id further down.
    SampleIds ids{0x1000000000000001ULL, 0x1000000000000002ULL, 0x1000000000000003ULL,
                  0x2000000000000001ULL, 0x2000000000000002ULL, 0,
                  0x2000000000000004ULL};
    auto wallet = openWallet(path, version);
    // The new wallet may come locked, in which case the empty password is tried before the real
    // one is set.
    if (!wallet->isUnlocked())
        expectOk(wallet->providePassword(L""), "unlock the new wallet");
    expectOk(wallet->setPassword(password), "password");

    SettingsRecord settings;
    // Read first, changed in part and written back whole, so the bytes not touched here keep the
    // values the wallet gave them.
    expectOk(wallet->getSettings(settings.bytes, SettingsRecord::SIZE), "settings");
    const std::u16string hint = u"Blue sky & <sea>";
    // The hint is stored in UTF-16 units, two bytes each: unit 1 goes to PASSWORD_HINT + 2. Only
    // the 16 units of the text are written. Its & and < need escaping in XML.
    for (size_t i = 0; i < hint.size(); ++i)
        settings.set16(SettingsRecord::PASSWORD_HINT + 2 * uint32_t(i), hint[i]);
    settings.setFlag(SettingsRecord::FLAG_CLOSE_ON_TIMEOUT, true);
    settings.setFlag(SettingsRecord::FLAG_BACKGROUND_COLOUR, true);
    settings.set32(SettingsRecord::BACKGROUND_COLOUR, 0x336699);
    settings.bytes[SettingsRecord::NO_PASSWORD_REMINDER_OFF] = 1;
    settings.set16(SettingsRecord::RETRY_COUNT, 3);
    settings.set32(SettingsRecord::LOCKOUT_DURATION, 600);
    settings.set32(SettingsRecord::INACTIVITY_TIMEOUT, 900);
    // Several bit groups are filled at once: 0x2 + 0x4 + 0x20 + 0x100 + 0x2000 = 0x2126, so a
    // group lost or moved on the way through XML changes the value in the snapshot.
    settings.set16(SettingsRecord::CARD_DISPLAY_OPTIONS, 2 | 1 << 2 | 2 << 4 | 1 << 8 | 2 << 12);
    settings.set32(SettingsRecord::PASSWORD_SET_TIME, 0x5f000000);
    expectOk(wallet->setSettings(settings.bytes, SettingsRecord::SIZE), "settings");

    Category* banking = newCategory(ids.banking, L"Banking", 4, 5, L"unicode:\u2615", L"Bank");
    // The child is attached before its parent goes into the wallet, so one appendCategory call
    // brings in both levels.
    banking->addChild(newCategory(ids.cards, L"Cards", 7, 0, nullptr, nullptr));
    expectOk(wallet->appendCategory(banking), "category");
    // A negative icon number and an empty template name, where Cards passes null for the template.
    expectOk(wallet->appendCategory(newCategory(ids.other, L"Other", -1, 0, nullptr, L"")), "category");

    // More than 65535 bytes, so the length does not fit in 16 bits.
    const std::vector<uint8_t> picture = pattern(70000, 3);
    const std::vector<uint8_t> attachment = pattern(1000, 9);

    DDCardRec visa;
    expectOk(visa.CreateCard(L"Visa", ids.cards, 0, ids.visa), "card");
    expectOk(visa.SetCharField(0x8016, L"4111 1111 1111 1111"), "field");
    expectOk(visa.SetCharField(0x8017, L"Anna Example"), "field");
    expectOk(visa.SetFieldLabel(0x8017, L"Holder"), "label");
    expectOk(visa.SetFieldType(0x8018, 11), "type");
    expectOk(visa.SetCharField(0x8018, L"30000000:123"), "date");
    // Quotes, &, <, line breaks and a tab all need escapes or character references in an
    // attribute; written plainly, the line breaks and the tab would come back as spaces.
    expectOk(visa.SetCharField(DDCardRec::NOTES, L"Line one\r\nLine \"two\" & <three>\r\n\ttabbed"), "notes");
    expectOk(visa.PutShortField(DDCardRec::ICON, 12), "icon");
    expectOk(visa.SetLongField(DDCardRec::BACKGROUND_COLOUR, 0xff8000), "colour");
    expectOk(visa.SetLongField(DDCardRec::TEXT_COLOUR, 0x000010), "colour");
    expectOk(visa.PutShortField(DDCardRec::FILLGATE_OFF, 1), "fillgate");
    expectOk(visa.SetCharField(DDCardRec::TEMPLATE_NAME, L"Credit card"), "template");
    expectOk(visa.PutShortField(DDCardRec::FLEXIBLE_VIEW, 1), "flexible");
    expectOk(visa.PutShortField(DDCardRec::PICTURE_POSITION, 6), "position");
    expectOk(visa.SetShortFieldBits(DDCardRec::DISPLAY_FLAGS, 0x08 | 0x04 | 0x02 | 0x40, true), "flags");
    expectOk(visa.SetCharField(DDCardRec::CUSTOM_ICON_NAME, L"unicode:\u2665"), "icon name");
    expectOk(visa.EmbedFileData(*wallet, DDCardRec::SLOT_PICTURE, picture.data(), uint32_t(picture.size()), L"visa.png",
                                true),
             "picture");
    expectOk(wallet->addCard(visa, true), "add card");

    DDCardRec copy;
    expectOk(copy.CreateCard(L"Visa copy", ids.banking, 2, ids.visaCopy), "card");
    expectOk(copy.PutShortField(DDCardRec::FONT_SIZE, 14), "font size");
    // Explicit zeros, where the Visa card sets 1 and the note sets neither, so the sample covers
    // on, off and left out.
    expectOk(copy.PutShortField(DDCardRec::FILLGATE_OFF, 0), "fillgate");
    expectOk(copy.PutShortField(DDCardRec::FLEXIBLE_VIEW, 0), "flexible");
    // The same bytes as the picture of the Visa card under another name: one content, but each
    // card has to keep its own file name.
    expectOk(copy.EmbedFileData(*wallet, DDCardRec::SLOT_PICTURE, picture.data(), uint32_t(picture.size()), L"same.png",
                                true),
             "shared picture");
    expectOk(copy.EmbedFileData(*wallet, DDCardRec::SLOT_ATTACHMENT, attachment.data(), uint32_t(attachment.size()),
                                L"statement.pdf", true),
             "attachment");
    expectOk(wallet->addCard(copy, true), "add card");

    DDCardRec shortcut;
    expectOk(shortcut.CreateShortcut(L"Visa", ids.other, ids.visa), "shortcut");
    // CreateShortcut is given no id for the shortcut itself, so the id is read from the finished
    // record.
    ids.shortcut = shortcut.LongLongFieldValue(DDCardRec::CARD_ID);
    expectOk(wallet->addCard(shortcut, true), "add shortcut");

    DDCardRec note;
    expectOk(note.CreateCard(L"Locker \u00e9", ids.other, 28, ids.note), "card");
    expectOk(note.SetCharField(0x8016, L"12-34-56"), "field");
    // Only a path is set and no bytes are embedded, in contrast to the two cards above.
    expectOk(note.SetCharField(DDCardRec::PICTURE_PATH, L"/Users/anna/Pictures/locker.jpg"), "linked picture");
    expectOk(wallet->addCard(note, true), "add card");

    // Commit comes before close, and both before the return, because callers read the raw bytes of
    // the file or open it again.
    expectOk(wallet->commit(), "commit");
    expectOk(wallet->close(), "close");
    return ids;
}

namespace {

std::string hex(uint64_t value)
{
    // Room for the 16 digits of a 64-bit value and the terminator. The cast below makes the
    // argument match %llx on platforms where uint64_t is unsigned long.
    char text[24];
    std::snprintf(text, sizeof text, "%llx", (unsigned long long)value);
    return text;
}

// Acts as the lister of cards and of their fields. listCard() sets m_card and m_fields and then
// calls ListFields, which comes back to ListField() for the fields of that card. Both pointers are
// therefore meaningful only while listCard() runs.
class SnapshotLister : public DBWallet::DDCardRecLister, public DBWallet::DDRecFldLister {
public:
    SnapshotLister(DBWallet::Wallet& wallet, bool withProtection, std::map<uint64_t, std::vector<std::string>>& cards)
        : m_wallet(wallet), m_withProtection(withProtection), m_cards(cards)
    {}

    uint32_t listCard(uint32_t, DDCardRec& card) override
    {
        m_card = &card;
        // Creates the entry even for a card that adds no line. Two cards with one id would share
        // an entry, so the number of entries is the number of different ids. The pointer holds
        // because a std::map does not move its elements.
        m_fields = &m_cards[card.LongLongFieldValue(DDCardRec::CARD_ID)];
        if (uint32_t result = card.ListFields(*this))
            return result;
        // A fixed order of slots, so that equal cards give equal lines.
        for (int slot : {DDCardRec::SLOT_ATTACHMENT, DDCardRec::SLOT_PICTURE}) {
            if (card.GetFileState(slot) != DDCardRec::FILE_EMBEDDED)
                continue;
            DBWallet::EmbeddedFileBuffer file;
            if (uint32_t result = card.ReadEmbeddedFile(m_wallet, slot, file, true))
                return result;
            const std::string bytes(reinterpret_cast<const char*>(file.payload()), file.length());
            // Size and hash keep a mismatch readable where the bytes would flood the output.
            // std::hash is only bound to repeat itself within one run of the program, so snapshots
            // must not be stored and compared later.
            m_fields->push_back("file " + std::to_string(slot) + " of " + std::to_string(bytes.size()) +
                                " bytes, hash " + hex(std::hash<std::string>()(bytes)));
        }
        return 0;
    }

    uint32_t ListField(uint16_t id, const uint16_t* payload) override
    {
        const bool protection =
            id == DDCardRec::RANDOM_BLOCK || id == DDCardRec::PROTECTED_HASH || id == DDCardRec::END_MARKER;
        // The file sections are left out in either mode, as listCard() describes embedded files by
        // their content. The protection fields are left out on request, for wallets whose cards
        // were encrypted separately.
        if (id == DDCardRec::PICTURE_SECTION || id == DDCardRec::ATTACHMENT_SECTION ||
            (protection && !m_withProtection))
            return 0;
        // The payload starts one unit after the field's own position. With the payload at unit 41
        // the position is 40, and if the next field begins at 52, units 41 to 51 are printed. The
        // space after each unit keeps them apart, since hex() drops leading zeros.
        const uint32_t position = uint32_t(payload - m_card->GetRecord()) - 1;
        const uint32_t end = m_card->nextRecordField(position);
        std::string text = hex(id) + "=";
        for (uint32_t i = position + 1; i < end; ++i)
            text += hex(m_card->GetRecord()[i]) + " ";
        m_fields->push_back(text);
        return 0;
    }

private:
    DBWallet::Wallet& m_wallet;
    bool m_withProtection;
    std::map<uint64_t, std::vector<std::string>>& m_cards;
    DDCardRec* m_card = nullptr;
    std::vector<std::string>* m_fields = nullptr;
};

// Writes a category before its children, with 0 as the parent of the top level. For the sample
// wallet the order is Banking, Cards, Other. Order and parent id are part of the text, so a
// category that has moved makes the snapshots differ. A null custom icon is written as "-".
void addCategories(const DBWallet::CategoryList& list, uint64_t parent, std::vector<std::wstring>& out)
{
    for (const Category* category : list) {
        out.push_back(std::to_wstring(category->getId()) + L" in " + std::to_wstring(parent) + L": " +
                      category->getName() + L", icon " + std::to_wstring(category->getIconNumber()) + L", type " +
                      std::to_wstring(category->getDefaultCardType()) + L", custom " +
                      (category->getCustomIconName() ? category->getCustomIconName() : L"-") + L", template " +
                      category->getDefaultTemplateName());
        addCategories(category->getChildList(), category->getId(), out);
    }
}

} // namespace

WalletSnapshot snapshotOf(DBWallet::Wallet& wallet, bool withProtection)
{
    WalletSnapshot snapshot;
    SettingsRecord settings;
    EXPECT_EQ(wallet.getSettings(settings.bytes, SettingsRecord::SIZE), 0u);
    std::string hint;
    // Takes in the whole hint area, so what follows the text has to match too.
    for (uint32_t i = 0; i < SettingsRecord::PASSWORD_HINT_UNITS; ++i)
        hint += hex(settings.get16(SettingsRecord::PASSWORD_HINT + 2 * i)) + " ";
    // Only these three flags are compared; other bits in the word are masked out and may differ.
    const uint16_t flags = SettingsRecord::FLAG_NO_PASSWORD | SettingsRecord::FLAG_CLOSE_ON_TIMEOUT |
                           SettingsRecord::FLAG_BACKGROUND_COLOUR;
    snapshot.settings = {
        {"hint", hint},
        {"flags", hex(settings.get16(SettingsRecord::FLAGS) & flags)},
        {"reminder off", hex(settings.bytes[SettingsRecord::NO_PASSWORD_REMINDER_OFF])},
        {"retries", hex(settings.get16(SettingsRecord::RETRY_COUNT))},
        {"lock-out", hex(settings.get32(SettingsRecord::LOCKOUT_DURATION))},
        {"inactivity", hex(settings.get32(SettingsRecord::INACTIVITY_TIMEOUT))},
        {"card options", hex(settings.get16(SettingsRecord::CARD_DISPLAY_OPTIONS))},
        {"password time", hex(settings.get32(SettingsRecord::PASSWORD_SET_TIME))},
        {"colour", hex(settings.get32(SettingsRecord::BACKGROUND_COLOUR))},
    };
    // The tree is asked for only after loading. If it is null, the list of categories stays empty.
    EXPECT_EQ(wallet.loadCategories(), 0u);
    if (const DBWallet::CategoryList* tree = wallet.getCategoryTree())
        addCategories(*tree, 0, snapshot.categories);
    // The lister writes straight into snapshot.cards by reference, so the snapshot has to exist
    // before it and outlast the enumeration.
    SnapshotLister lister(wallet, withProtection, snapshot.cards);
    EXPECT_EQ(wallet.forEachCard(lister, true), 0u);
    snapshot.commitCount = wallet.getCommitCount();
    return snapshot;
}

// Lets GoogleTest print both snapshots in readable form when they differ. Category lines are
// narrowed character by character for this output; the comparison itself does not go through here.
std::ostream& operator<<(std::ostream& stream, const WalletSnapshot& snapshot)
{
    stream << "commit count " << snapshot.commitCount << "\n";
    for (const auto& [name, value] : snapshot.settings)
        stream << name << ": " << value << "\n";
    for (const std::wstring& category : snapshot.categories)
        stream << std::string(category.begin(), category.end()) << "\n";
    for (const auto& [id, fields] : snapshot.cards) {
        stream << "card " << hex(id) << "\n";
        for (const std::string& field : fields)
            stream << "  " << field << "\n";
    }
    return stream;
}
