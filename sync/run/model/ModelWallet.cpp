/*
 * Reads and changes wallet files for the model, turning stored cards into token values and back.
 * Each operation is given a path and password, opens the file afresh and keeps no wallet open
 * after it returns, so that the file alone carries state from one call to the next. Changes run
 * inside the test wallet's change call and find their card by name. Reading goes the other way:
 * the card's name gives its lineage, and each field, category and file becomes a value to compare
 * with what users gave. Failures come back as false, null or an unopened content.
 */
#include "sync/run/model/ModelWallet.h"

#include "sync/testing/TestWallet.h"
#include "walletdb/Category.h"
#include "walletdb/DDCardRec.h"
#include "walletdb/DDCardRecLister.h"
#include "walletdb/EmbeddedFileBuffer.h"
#include "walletdb/Wallet.h"

#include <QString>

#include <cwctype>
#include <functional>

namespace syncmodel {

namespace {

namespace fs = std::filesystem;
using DBWallet::DDCardRec;

// The built-in "Password" card type: system, user name, password, web address.
constexpr int32_t kPasswordCardType = 4;
constexpr uint16_t kSystemField = 0x8016;
constexpr uint16_t kUserField = 0x8017;
constexpr uint16_t kPasswordField = 0x8018;
constexpr uint16_t kUrlField = 0x8019;

// Category, Picture and Attachment are not text fields and give 0, so callers must handle them
// before asking: setValue moves the card or embeds the file instead.
uint16_t fieldOf(Slot slot)
{
    switch (slot) {
    case Slot::Name: return DDCardRec::NAME;
    case Slot::System: return kSystemField;
    case Slot::User: return kUserField;
    case Slot::Password: return kPasswordField;
    case Slot::Url: return kUrlField;
    case Slot::Notes: return DDCardRec::NOTES;
    default: return 0;
    }
}

// Whatever is not Picture counts as the attachment, so only the two file slots may be passed.
int fileSlotOf(Slot slot) { return slot == Slot::Picture ? DDCardRec::SLOT_PICTURE : DDCardRec::SLOT_ATTACHMENT; }

// Both endings are four characters long; fileValueOf relies on that when it cuts the token out of
// a file name.
std::wstring fileNameOf(Slot slot, const std::wstring& value)
{
    return value + (slot == Slot::Picture ? L".png" : L".pdf");
}

std::wstring wide(const fs::path& path) { return QString::fromStdString(path.string()).toStdWString(); }

// The wallet opened and unlocked with the first of the passwords that opens it; null when none does.
std::unique_ptr<synctesting::TestWallet> unlocked(const fs::path& file, const std::vector<std::wstring>& passwords,
                                                  std::wstring* opening = nullptr)
{
    // A missing file ends here, before a TestWallet is constructed on its path: makeWallet uses
    // the same class to make new wallets.
    if (!fs::exists(file))
        return nullptr;
    auto wallet = std::make_unique<synctesting::TestWallet>(wide(file), 13, nullptr);
    // Passwords are tried in the order given, and an empty one is skipped without a try.
    for (const std::wstring& password : passwords)
        if (!password.empty() && wallet->wallet.providePassword(password.c_str()) == 0) {
            // Set before the categories load, so the caller may learn the password even when null
            // is returned.
            if (opening)
                *opening = password;
            // The categories are loaded here for the lookups by name and id that follow. A failure
            // gives null at once, without trying the remaining passwords.
            return wallet->wallet.loadCategories() == 0 ? std::move(wallet) : nullptr;
        }
    return nullptr;
}

std::unique_ptr<synctesting::TestWallet> unlocked(const fs::path& file, const std::wstring& password)
{
    return unlocked(file, std::vector<std::wstring>{password});
}

// 0 is a real answer, the top level, so a name that is not found gives the highest 64-bit value
// instead. Callers must check for it before using the id.
uint64_t categoryIdOf(DBWallet::Wallet& wallet, const std::wstring& name)
{
    if (name == kTopLevel)
        return 0;
    DBWallet::Category* category = nullptr;
    return wallet.findCategory(name.c_str(), category) == 0 && category ? category->getId() : ~uint64_t(0);
}

std::wstring categoryNameOf(DBWallet::Wallet& wallet, uint64_t id)
{
    if (id == 0)
        return kTopLevel;
    DBWallet::Category* category = nullptr;
    // A card whose category cannot be found still gets a value, so the rest of the wallet can be
    // read.
    return wallet.getCategory(id, category) == 0 && category ? category->getName() : L"?";
}

std::wstring textOf(const DDCardRec& card, uint16_t field)
{
    // The buffer starts zeroed, so a field that GetCharField leaves untouched reads as empty text.
    wchar_t text[256] = {};
    card.GetCharField(field, text, 256);
    return text;
}

// The token a slot's file holds: its name and bytes must be the token's own, else it is damaged.
std::wstring fileValueOf(DBWallet::Wallet& wallet, const DDCardRec& card, Slot slot)
{
    const int fileSlot = fileSlotOf(slot);
    if (card.GetFileState(fileSlot) == DDCardRec::FILE_NONE)
        return kNone;
    const std::wstring name = textOf(card, DDCardRec::pathFieldOf(fileSlot));
    // "L3i2.png" gives L3i2. A name of four characters or fewer is kept whole and then fails the
    // check below, since fileNameOf adds an ending to it.
    const std::wstring value = name.size() > 4 ? name.substr(0, name.size() - 4) : name;
    DBWallet::EmbeddedFileBuffer file;
    // A file that is there but cannot be read must not pass for kNone, which would look like a
    // user's removal.
    if (card.ReadEmbeddedFile(wallet, fileSlot, file, true) != 0)
        return L"unreadable " + name;
    const std::vector<uint8_t> expected = fileBytes(value);
    // The length is compared before the bytes because std::equal reads as many bytes from the
    // payload as are expected, whatever the payload holds.
    const bool intact = fileNameOf(slot, value) == name && file.length() == expected.size() &&
                        std::equal(expected.begin(), expected.end(), file.payload());
    return intact ? value : L"damaged " + name;
}

// Returns 0 on success, as the wallet's own calls do. Removing a file from a slot that has none
// succeeds without touching the card.
uint32_t putFile(DBWallet::Wallet& wallet, DDCardRec& card, Slot slot, const std::wstring& value)
{
    const int fileSlot = fileSlotOf(slot);
    if (value == kNone)
        return card.GetFileState(fileSlot) == DDCardRec::FILE_NONE ? 0 : card.RemoveFile(wallet, fileSlot);
    const std::vector<uint8_t> bytes = fileBytes(value);
    return card.EmbedFileData(wallet, fileSlot, bytes.data(), uint32_t(bytes.size()), fileNameOf(slot, value).c_str(),
                              true);
}

// The id of the card of that name (the first, by id, of several).
uint64_t cardNamed(DBWallet::Wallet& wallet, const std::wstring& name)
{
    struct Lister : DBWallet::DDCardRecLister {
        uint32_t listCard(uint32_t, DDCardRec& card) override
        {
            const uint64_t id = card.LongLongFieldValue(DDCardRec::CARD_ID);
            // Taking the lowest id makes the choice independent of the listing order and the same
            // as WalletContent::card makes, so a step chosen from a read wallet meets the same
            // card here. In found, 0 means none yet.
            if (textOf(card, DDCardRec::NAME) == wanted && (found == 0 || id < found))
                found = id;
            return 0;
        }
        std::wstring wanted;
        uint64_t found = 0;
    } lister;
    lister.wanted = name;
    // A failed listing gives 0 too, so callers treat it as a card that is not there.
    return wallet.forEachCard(lister, false) == 0 ? lister.found : 0;
}

// Runs the edit on the decrypted card and stores it, in one change.
bool editCard(const fs::path& file, const std::wstring& password, const std::wstring& name,
              const std::function<uint32_t(DBWallet::Wallet&, DDCardRec&)>& edit)
{
    const auto wallet = unlocked(file, password);
    if (!wallet)
        return false;
    const uint64_t id = cardNamed(wallet->wallet, name);
    if (id == 0)
        return false;
    // Each step's code is returned as soon as it is not 0, so updateCard is reached only after the
    // edit succeeded, and editCard then answers false.
    return wallet->change([&]() -> uint32_t {
        DDCardRec card;
        if (const uint32_t code = wallet->wallet.getCard(id, card))
            return code;
        if (const uint32_t code = card.DecryptWith(*wallet->wallet.getCryptor()))
            return code;
        card.setReadable(true);
        if (const uint32_t code = edit(wallet->wallet, card))
            return code;
        return wallet->wallet.updateCard(id, card, true);
    }) == 0;
}

// Both callers run this inside a change. Each value is the slot's token number 0; World::newToken
// counts up before making a token, which keeps later values apart from these.
uint32_t storeNewCard(DBWallet::Wallet& wallet, const NewCard& made)
{
    const uint64_t category = categoryIdOf(wallet, made.category);
    // An unknown category is refused before a card is created, with a code of its own that is not
    // 0.
    if (category == ~uint64_t(0))
        return 1;
    DDCardRec card;
    if (const uint32_t code =
            card.CreateCard(token(made.lineage, Slot::Name, 0).c_str(), category, kPasswordCardType, ~uint64_t(0)))
        return code;
    card.setReadable(true);
    // Texts and files are put on the card before addCard, so the card enters the wallet already
    // holding them.
    for (const Slot slot : {Slot::System, Slot::User, Slot::Password, Slot::Url, Slot::Notes})
        if (const uint32_t code = card.SetCharField(fieldOf(slot), token(made.lineage, slot, 0).c_str()))
            return code;
    if (made.picture)
        if (const uint32_t code = putFile(wallet, card, Slot::Picture, token(made.lineage, Slot::Picture, 0)))
            return code;
    if (made.attachment)
        if (const uint32_t code = putFile(wallet, card, Slot::Attachment, token(made.lineage, Slot::Attachment, 0)))
            return code;
    return wallet.addCard(card, true);
}

} // namespace

const char* slotName(Slot slot)
{
    switch (slot) {
    case Slot::Name: return "name";
    case Slot::System: return "system";
    case Slot::User: return "user";
    case Slot::Password: return "password";
    case Slot::Url: return "url";
    case Slot::Notes: return "notes";
    case Slot::Category: return "category";
    case Slot::Picture: return "picture";
    case Slot::Attachment: return "attachment";
    }
    return "?";
}

// The reverse of slotName. An unknown name gives false and leaves the slot as the caller had it.
bool slotNamed(const std::string& name, Slot& slot)
{
    for (const Slot candidate : kSlots)
        if (name == slotName(candidate)) {
            slot = candidate;
            return true;
        }
    return false;
}

// Each slot needs a letter of its own, or two slots of a lineage could give the same token. Hence
// w for the url beside u for the user, t for the notes beside n for the name, and i for the
// picture beside p for the password.
char slotLetter(Slot slot)
{
    switch (slot) {
    case Slot::Name: return 'n';
    case Slot::System: return 's';
    case Slot::User: return 'u';
    case Slot::Password: return 'p';
    case Slot::Url: return 'w';
    case Slot::Notes: return 't';
    case Slot::Category: return 'c';
    case Slot::Picture: return 'i';
    case Slot::Attachment: return 'f';
    }
    return '?';
}

// makeWallet creates these, and random steps choose among them and the top level. A name added
// here therefore reaches both.
const std::vector<std::wstring>& modelCategories()
{
    static const std::vector<std::wstring> categories{L"Bank", L"Mail", L"Web"};
    return categories;
}

std::string describe(const ValueKey& key)
{
    return "L" + std::to_string(key.lineage) + " " + slotName(key.slot) + " " +
           QString::fromStdWString(key.value).toStdString();
}

// Lineage 12, Slot::Password and number 3 give "L12p3". The letter also ends the lineage's digits,
// which lets lineageOf read them back.
std::wstring token(int lineage, Slot slot, int number)
{
    return L"L" + std::to_wstring(lineage) + static_cast<wchar_t>(slotLetter(slot)) + std::to_wstring(number);
}

// For "L12n0 2" stoi stops at the n and gives 12. Text that does not start with L and a digit
// gives 0, as the cards of makeAnotherWallet do.
int lineageOf(const std::wstring& text)
{
    if (text.size() < 2 || text[0] != L'L' || !std::iswdigit(text[1]))
        return 0;
    return std::stoi(text.substr(1));
}

// Strips trailing numbers one at a time: "L3n0 2 1" becomes "L3n0 2", then "L3n0". A name without
// a space, with a space at its end, or whose last word is not all digits comes back unchanged.
std::wstring baseName(const std::wstring& name)
{
    const size_t space = name.rfind(L' ');
    if (space == std::wstring::npos || space + 1 == name.size())
        return name;
    for (size_t i = space + 1; i < name.size(); ++i)
        if (!std::iswdigit(name[i]))
            return name;
    return baseName(name.substr(0, space));
}

// A value that several cards of a lineage hold appears once, and kNone is left out because an
// absent file is not a value to hold.
std::set<ValueKey> WalletContent::held() const
{
    std::set<ValueKey> values;
    for (const ModelCard& card : cards)
        for (const auto& [slot, value] : card.values)
            if (value != kNone)
                values.insert({card.lineage, slot, value});
    return values;
}

std::set<int> WalletContent::lineages() const
{
    std::set<int> found;
    for (const ModelCard& card : cards)
        found.insert(card.lineage);
    return found;
}

// Null when no card has the name. The pointer leads into cards and lasts only while that vector is
// unchanged.
const ModelCard* WalletContent::card(const std::wstring& name) const
{
    const ModelCard* found = nullptr;
    for (const ModelCard& card : cards)
        if (card.name == name && (!found || card.id < found->id))
            found = &card;
    return found;
}

// Callers must check opened before trusting the cards: it is set only after every card was read,
// and an earlier return may leave some cards and the password filled in.
WalletContent readWallet(const fs::path& file, const std::vector<std::wstring>& passwords)
{
    WalletContent content;
    const auto wallet = unlocked(file, passwords, &content.password);
    if (!wallet)
        return content;
    // Only the ids are gathered while listing; the cards are fetched and decrypted afterwards, one
    // by one.
    struct Lister : DBWallet::DDCardRecLister {
        uint32_t listCard(uint32_t, DDCardRec& card) override
        {
            ids.push_back(card.LongLongFieldValue(DDCardRec::CARD_ID));
            return 0;
        }
        std::vector<uint64_t> ids;
    } lister;
    if (wallet->wallet.forEachCard(lister, false) != 0)
        return content;
    for (const uint64_t id : lister.ids) {
        DDCardRec card;
        if (wallet->wallet.getCard(id, card) != 0 || card.DecryptWith(*wallet->wallet.getCryptor()) != 0)
            return content;
        ModelCard read;
        read.id = id;
        read.name = textOf(card, DDCardRec::NAME);
        read.lineage = lineageOf(read.name);
        // The name keeps any number at its end while the value drops it. Their difference is how
        // randomUserAction recognises a conflict copy.
        read.values[Slot::Name] = baseName(read.name);
        for (const Slot slot : {Slot::System, Slot::User, Slot::Password, Slot::Url, Slot::Notes})
            read.values[slot] = textOf(card, fieldOf(slot));
        read.values[Slot::Category] = categoryNameOf(wallet->wallet, card.LongLongFieldValue(DDCardRec::PARENT_ID));
        read.values[Slot::Picture] = fileValueOf(wallet->wallet, card, Slot::Picture);
        read.values[Slot::Attachment] = fileValueOf(wallet->wallet, card, Slot::Attachment);
        content.cards.push_back(std::move(read));
    }
    content.opened = true;
    return content;
}

bool makeWallet(const fs::path& file, const std::wstring& password, const std::vector<NewCard>& cards)
{
    synctesting::TestWallet wallet(wide(file), 13, password.c_str());
    // The categories must exist before the cards, since storeNewCard looks them up by name.
    for (const std::wstring& name : modelCategories())
        if (wallet.addCategory(name.c_str()) == 0)
            return false;
    // Each card is a change of its own, so a failure leaves the cards before it in the file.
    for (const NewCard& card : cards)
        if (wallet.change([&] { return storeNewCard(wallet.wallet, card); }) != 0)
            return false;
    return true;
}

// An empty password makes a wallet without one. The cards are named Mine1, Mine2 and so on, which
// lineageOf reads as lineage 0, so they belong to no card the model's users made.
bool makeAnotherWallet(const fs::path& file, const std::wstring& password, int cards)
{
    synctesting::TestWallet wallet(wide(file), 13, password.empty() ? nullptr : password.c_str());
    if (password.empty() && wallet.change([&] { return wallet.wallet.setNoPassword(); }) != 0)
        return false;
    const uint64_t category = wallet.addCategory(L"Mine");
    if (category == 0)
        return false;
    for (int i = 1; i <= cards; ++i)
        if (wallet.addCard((L"Mine" + std::to_wstring(i)).c_str(), category, L"mine") == 0)
            return false;
    return true;
}

bool addCard(const fs::path& file, const std::wstring& password, const NewCard& card)
{
    const auto wallet = unlocked(file, password);
    return wallet && wallet->change([&] { return storeNewCard(wallet->wallet, card); }) == 0;
}

bool setValue(const fs::path& file, const std::wstring& password, const std::wstring& card, Slot slot,
              const std::wstring& value)
{
    // A category is not a field to edit: the card is moved, and moveCard wants the category it
    // leaves as well as its name, so the stored card is fetched for its parent first.
    if (slot == Slot::Category) {
        const auto wallet = unlocked(file, password);
        if (!wallet)
            return false;
        const uint64_t id = cardNamed(wallet->wallet, card);
        const uint64_t to = categoryIdOf(wallet->wallet, value);
        DDCardRec stored;
        if (id == 0 || to == ~uint64_t(0) || wallet->wallet.getCard(id, stored) != 0)
            return false;
        const uint64_t from = stored.LongLongFieldValue(DDCardRec::PARENT_ID);
        return wallet->change([&] { return wallet->wallet.moveCard(from, card.c_str(), to); }) == 0;
    }
    return editCard(file, password, card, [&](DBWallet::Wallet& wallet, DDCardRec& edited) -> uint32_t {
        if (slot == Slot::Picture || slot == Slot::Attachment)
            return putFile(wallet, edited, slot, value);
        return edited.SetCharField(fieldOf(slot), value.c_str());
    });
}

bool deleteCard(const fs::path& file, const std::wstring& password, const std::wstring& card)
{
    const auto wallet = unlocked(file, password);
    if (!wallet)
        return false;
    const uint64_t id = cardNamed(wallet->wallet, card);
    // The check on id keeps a name that is not found from reaching deleteCard as card 0.
    return id != 0 &&
           wallet->change([&] { return wallet->wallet.deleteCard(static_cast<int64_t>(id), true, nullptr); }) == 0;
}

bool changePassword(const fs::path& file, const std::wstring& password, const std::wstring& next, uint32_t clock)
{
    const auto wallet = unlocked(file, password);
    if (!wallet)
        return false;
    // The wallet dates the password by the system's clock (and after the one it replaces); this
    // computer's clock is the model's, maybe a day ahead of it.
    return wallet->change([&]() -> uint32_t {
        // The password is set first because that stamps the time read back below; both are in one
        // change.
        if (const uint32_t code = wallet->wallet.setPassword(next.c_str()))
            return code;
        uint32_t stamped = 0;
        if (const uint32_t code = wallet->wallet.getPasswordSetTime(stamped))
            return code;
        // The time is only ever moved forward: stamped 1000 with a clock of 5000 becomes 5000,
        // while a clock of 900 leaves 1000.
        return stamped < clock ? wallet->wallet.setPasswordSetTime(clock) : 0;
    }) == 0;
}

// The same token always gives the same bytes, so fileValueOf can check a file without a stored
// copy. Changing this makes files already written read as damaged.
std::vector<uint8_t> fileBytes(const std::wstring& token)
{
    const std::string text = "model file " + QString::fromStdWString(token).toStdString() + "\n";
    // An FNV-1a hash of the text, in unsigned arithmetic that wraps at 32 bits. It seeds both the
    // length and the filling.
    uint32_t x = 2166136261u;
    for (const char c : text)
        x = (x ^ uint8_t(c)) * 16777619u;
    std::vector<uint8_t> bytes(text.begin(), text.end());
    // For L3i2 the text is 16 bytes, so the file has between 80 and 379 bytes, depending on the
    // hash.
    bytes.resize(text.size() + 64 + x % 300);
    for (size_t i = text.size(); i < bytes.size(); ++i) {
        x = x * 1103515245u + 12345u;
        // Takes a byte from the upper half of x, because the low bits of such a generator repeat
        // after few steps.
        bytes[i] = uint8_t(x >> 16);
    }
    return bytes;
}

} // namespace syncmodel
