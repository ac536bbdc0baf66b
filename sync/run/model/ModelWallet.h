#pragma once
#include <cstdint>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

// A wallet file as the model's users see it: cards of one lineage each, and in each card the value
// of every kind a user edits. Every value a user gives is a token that names the card's lineage
// ("L3p7": lineage 3, a password, the 7th token), so a value found in a card tells whose it is.
namespace syncmodel {

// The kinds of value a user edits in a card.
enum class Slot { Name, System, User, Password, Url, Notes, Category, Picture, Attachment };
constexpr Slot kSlots[] = {Slot::Name,  Slot::System,   Slot::User,    Slot::Password,  Slot::Url,
                           Slot::Notes, Slot::Category, Slot::Picture, Slot::Attachment};
const char* slotName(Slot slot);
bool slotNamed(const std::string& name, Slot& slot);
// The letter of the slot's tokens ("L3p7" is a password).
char slotLetter(Slot slot);

// A picture or attachment slot without a file, and a card at the top level.
inline const std::wstring kNone = L"-";
inline const std::wstring kTopLevel = L"top";
// The categories every wallet has, besides the top level.
const std::vector<std::wstring>& modelCategories();

// One value a user gave a card's lineage.
struct ValueKey {
    int lineage = 0;
    Slot slot = Slot::Name;
    std::wstring value;
    auto operator<=>(const ValueKey&) const = default;
};
std::string describe(const ValueKey& key);

// The token of a value of a lineage.
std::wstring token(int lineage, Slot slot, int number);
// The lineage a token or a card name names; 0 for none.
int lineageOf(const std::wstring& text);
// A card's name without the numbers merges gave a second card of that name ("L3n2 2 2" -> "L3n2").
std::wstring baseName(const std::wstring& name);

struct ModelCard {
    uint64_t id = 0;
    std::wstring name; // as stored, with a merge's number
    int lineage = 0;
    std::map<Slot, std::wstring> values; // the name without the merge's number
    ValueKey key(Slot slot) const { return {lineage, slot, values.at(slot)}; }
};

struct WalletContent {
    bool opened = false;
    std::wstring password; // the one that opened it
    std::vector<ModelCard> cards;
    // Every value held by some card of its lineage ("-" values left out: no file is no value).
    std::set<ValueKey> held() const;
    std::set<int> lineages() const;
    const ModelCard* card(const std::wstring& name) const;
};

// Every card of the wallet file, read with the first of the passwords that opens it.
WalletContent readWallet(const std::filesystem::path& file, const std::vector<std::wstring>& passwords);

// What a user does to a wallet file. Each is one change of the wallet (one commit); false when the
// wallet refused it (the user then did nothing).
struct NewCard {
    int lineage = 0;
    std::wstring category = kTopLevel;
    bool picture = false, attachment = false;
};
// A new wallet with the model's categories and these cards, under the password.
bool makeWallet(const std::filesystem::path& file, const std::wstring& password, const std::vector<NewCard>& cards);
bool addCard(const std::filesystem::path& file, const std::wstring& password, const NewCard& card);
// The value of a slot of the card of that name: a token, a category's name, or "-" to remove a file.
bool setValue(const std::filesystem::path& file, const std::wstring& password, const std::wstring& card, Slot slot,
              const std::wstring& value);
bool deleteCard(const std::filesystem::path& file, const std::wstring& password, const std::wstring& card);
// Another wallet, made apart from every model wallet: a category of its own and cards named "Mine1",
// "Mine2" … (no lineage's), under the password, or with none (empty) as the program makes a new file.
bool makeAnotherWallet(const std::filesystem::path& file, const std::wstring& password, int cards);
// The user sets a new password on a computer whose clock says `clock` (seconds since 1970).
bool changePassword(const std::filesystem::path& file, const std::wstring& password, const std::wstring& next,
                    uint32_t clock);

// The bytes of a picture or attachment token, which name it and are checked when read.
std::vector<uint8_t> fileBytes(const std::wstring& token);

} // namespace syncmodel
