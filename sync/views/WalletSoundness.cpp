/*
 * Tests a wallet's categories, card index and card records against the format's rules and words
 * the first broken one as a phrase; an empty string means no fault throughout. The two refusing
 * functions run the same chain, categories, then index, then records, and each stage runs only
 * while the text is still empty. One is for a side as it stands; the other runs after a merge,
 * needs the snapshot taken before it, and reads only the cards the commit would write. The record
 * checks work on a decrypted copy, with a key that may be null.
 */
#include "sync/views/WalletSoundness.h"

#include "sync/contents/BufferedCard.h"
#include "sync/log/SyncException.h"
#include "sync/log/SyncStringKeys.h"
#include "sync/log/SyncTexts.h"
#include "sync/passwords/PasswordList.h"
#include "sync/views/WalletView.h"
#include "walletcrypto/Cryptor.h"

#include <cstring>
#include <set>
#include <vector>

namespace Sync {

namespace {

using DBWallet::DDCardRec;
using DBWallet::DDRecord;

std::wstring fault(const wchar_t* key) { return resourceText(key); }

// A fault of a card, naming it by its name or as one without.
std::wstring cardFault(const wchar_t* key, const std::wstring& name)
{
    return formatText(resourceText(key).c_str(), cardReference(name).c_str());
}

std::wstring categoryFaultText(const wchar_t* key, const std::wstring& name)
{
    return formatText(resourceText(key).c_str(), categoryReference(name).c_str());
}

// A character no name holds: a control character other than tab and line ends, a surrogate
// standing alone, or a noncharacter. One bit flipped in a letter often makes one.
bool isForeignCharacter(char32_t c)
{
    // Flipping bit 6 of 'A' (0x41) gives 0x01, which is caught here; flipping bit 0 gives '@'
    // (0x40), which is a valid character and passes.
    return (c < 0x20 && c != U'\t' && c != U'\n' && c != U'\r') || (c >= 0xD800 && c <= 0xDFFF) || c == 0xFFFE ||
           c == 0xFFFF || c > 0x10FFFF;
}

// Judges each element as a whole code point, so a surrogate is foreign here even when its partner
// follows it.
bool isText(const std::wstring& text)
{
    for (const wchar_t c : text)
        if (isForeignCharacter(static_cast<char32_t>(c)))
            return false;
    return true;
}

// The UTF-16 units of a stored text, which may not pair its surrogates.
bool isText(const uint16_t* units)
{
    for (; *units; ++units) {
        const uint16_t c = *units;
        // A pair such as D83D DE00 is stepped over as one character, while D83D followed by 0041
        // falls through and is refused. Looking at units[1] stays within the text, because the
        // current unit is not the terminator.
        if (c >= 0xD800 && c <= 0xDBFF && units[1] >= 0xDC00 && units[1] <= 0xDFFF) {
            ++units;
            continue;
        }
        if (isForeignCharacter(c))
            return false;
    }
    return true;
}

// Walks the record field by field as the format lays it out, from word 1 to its end: each field
// of a known type, wholly inside the record, no id twice; words of 0 may only pad the end. An
// encrypted delimiter takes the rest of the record.
bool fieldsDecode(const DDRecord& record)
{
    const uint16_t* words = record.GetRecord();
    const uint32_t length = record.GetLength();
    std::set<uint16_t> seen;
    uint32_t position = 1;
    while (position < length) {
        const uint16_t id = words[position];
        if (id == 0) {
            for (; position < length; ++position)
                if (words[position] != 0)
                    return false;
            return true;
        }
        if (!seen.insert(id).second)
            return false;
        // One past the field's last word. A long with its id at word 10 has its value in 11 and
        // 12, so end is 13; in a record of 12 words the check after the switch refuses it.
        uint64_t end = 0;
        switch (DDRecord::fieldType(id)) {
        case DDRecord::TYPE_SHORT: end = position + 2; break;
        case DDRecord::TYPE_DELIMITER:
            end = position + 2;
            // The flag word is read only once it is known to lie inside the record. Encrypted
            // words can't be told apart as fields, so they count as part of the delimiter.
            if (end <= length && (words[position + 1] & DDRecord::DELIMITER_OPAQUE))
                end = length;
            break;
        case DDRecord::TYPE_LONG: end = position + 3; break;
        case DDRecord::TYPE_INT64: end = position + 5; break;
        case DDRecord::TYPE_TEXT: {
            // Looks for the terminating 0 without leaving the record. With the id at 4, two
            // characters at 5 and 6 and the 0 at 7, end is 8; an empty text takes two words.
            uint32_t at = position + 1;
            while (at < length && words[at] != 0)
                ++at;
            if (at >= length)
                return false;
            end = at + 1;
            break;
        }
        case DDRecord::TYPE_BINARY:
            // The word after the id counts the words of the value, itself included: id at 4 and a
            // count of 3 give end 8. A count of 0 is refused, as it would leave the count word to
            // be read as the next id.
            if (position + 1 >= length || words[position + 1] == 0)
                return false;
            end = uint64_t(position) + 1 + words[position + 1];
            break;
        default: return false;
        }
        if (end > length)
            return false;
        position = static_cast<uint32_t>(end);
    }
    return true;
}

// Copies the units one by one, so a surrogate pair becomes two elements; a card with no name field
// gives an empty name.
std::wstring nameOf(const DDCardRec& card)
{
    const uint16_t* name = card.GetFieldPtr(DDCardRec::NAME);
    std::wstring text;
    for (; name && *name; ++name)
        text += static_cast<wchar_t>(*name);
    return text;
}

// The protected part, decrypted with the key when it is encrypted: it decodes, ends with its end
// marker and matches the checksum the card carries.
std::wstring protectedPartFault(const BufferedCard& card, const std::wstring& name, DBWallet::Cryptor* key)
{
    const uint16_t* delimiter = card.GetFieldPtr(DDCardRec::DELIMITER);
    if (!delimiter)
        return {};
    // Decryption and the new checksum both change the record, so they are done on a copy and the
    // side's card stays as it was.
    DDCardRec plain;
    if (plain.DupRecord(card.GetRecord()) != 0)
        return cardFault(IDS_SYNCFAULT_CARDFIELDS, name);
    if (plain.IsEncrypted()) {
        // Without a key an encrypted part is passed over, not reported.
        if (!key)
            return {};
        if (plain.DecryptWith(*key) != 0)
            return cardFault(IDS_SYNCFAULT_PROTECTEDUNREADABLE, name);
    }
    // The first walk in cardRecordFault took an encrypted part as one block; only now can its
    // fields be walked.
    if (!fieldsDecode(plain) || !plain.FindField(DDRecord::END_MARKER))
        return cardFault(IDS_SYNCFAULT_PROTECTEDUNREADABLE, name);
    // Taken from the card and not from the copy, whose checksum the next step replaces.
    const uint16_t* stored = card.GetFieldPtr(DDCardRec::PROTECTED_HASH);
    if (!stored)
        return cardFault(IDS_SYNCFAULT_NOCHECKSUM, name);
    if (plain.UpdateProtectedHash() != 0)
        return cardFault(IDS_SYNCFAULT_PROTECTEDUNREADABLE, name);
    const uint16_t* computed = plain.GetFieldPtr(DDCardRec::PROTECTED_HASH);
    // The first word is the length in words, itself included. Comparing it first keeps memcmp
    // within both values; a length of 5 compares 10 bytes.
    if (!computed || computed[0] != stored[0] || std::memcmp(computed, stored, stored[0] * sizeof(uint16_t)) != 0)
        return cardFault(IDS_SYNCFAULT_PROTECTEDPART, name);
    return {};
}

// A null `only` means the whole index, while an empty set means no card at all.
std::wstring firstCardFault(WalletView& side, const CardIndex& index, const std::set<int64_t>* only,
                            DBWallet::Cryptor* key)
{
    for (const auto& [id, info] : index) {
        if (only && !only->count(id))
            continue;
        BufferedCard card;
        side.getCard(id, card);
        std::wstring found = cardRecordFault(id, card, key);
        if (!found.empty())
            return found;
    }
    return {};
}

// The card's place: the top level (0) or a category of the map, and, for a shortcut, leading to a
// card that is none.
std::wstring indexEntryFault(const CardInfo& info, const CardIndex& index, const CategoryMap& categories)
{
    if (info.categoryId != 0 && !categories.count(info.categoryId))
        return cardFault(IDS_SYNCFAULT_CARDCATEGORY, info.name);
    if (info.shortcutSourceId == 0)
        return {};
    // A chain of shortcuts is a fault, and so is a shortcut to itself: card 7 with source 7 finds
    // an entry that has a source of its own.
    const auto source = index.find(info.shortcutSourceId);
    if (source == index.end() || source->second.shortcutSourceId != 0)
        return cardFault(IDS_SYNCFAULT_SHORTCUTSOURCE, info.name);
    return {};
}

} // namespace

// Only what loses nothing: the backups in the link's folder are of the local wallet, and one of
// them put in the location's place would be taken for its successor.
std::wstring damageAdvice() { return resourceText(IDS_SYNCADVICE_DAMAGED); }

void throwDamagedWallet(WalletView& side, const std::wstring& found)
{
    throw SyncException(IDS_SYNCEXCEPTION_DAMAGEDWALLET, side.getMessageName().c_str(), found.c_str(),
                        damageAdvice().c_str());
}

std::wstring categoryFault(const CategoryMap& categories)
{
    for (const auto& [id, entry] : categories) {
        const std::wstring name = entry.category.getName();
        if (id == 0)
            return categoryFaultText(IDS_SYNCFAULT_CATEGORYNOID, name);
        // The phrase leaves the name out, since the name is what can't be shown.
        if (!isText(name))
            return fault(IDS_SYNCFAULT_CATEGORYNAME);
        if (entry.parentId != 0 && !categories.count(entry.parentId))
            return categoryFaultText(IDS_SYNCFAULT_CATEGORYPARENT, name);
    }
    return {};
}

// An ignored card still counts as part of the index, so a shortcut leading to it is judged as
// usual.
std::wstring cardIndexFault(const CardIndex& index, const CategoryMap& categories, const std::set<int64_t>& ignored)
{
    for (const auto& [id, info] : index) {
        if (ignored.count(id))
            continue;
        std::wstring found = indexEntryFault(info, index, categories);
        if (!found.empty())
            return found;
    }
    return {};
}

std::wstring cardRecordFault(int64_t id, const BufferedCard& card, DBWallet::Cryptor* key)
{
    const std::wstring name = nameOf(card);
    if (!fieldsDecode(card))
        return cardFault(IDS_SYNCFAULT_CARDFIELDS, name);
    if (card.getCardId() != id)
        return cardFault(IDS_SYNCFAULT_CARDID, name);
    // The raw units are checked, not the string from nameOf, where a proper surrogate pair would
    // look like two lone surrogates and be refused.
    const uint16_t* units = card.GetFieldPtr(DDCardRec::NAME);
    if (!units || !isText(units))
        return fault(IDS_SYNCFAULT_CARDNAME);
    uint32_t type = 0;
    if (!card.GetCardType(type))
        return cardFault(IDS_SYNCFAULT_CARDTYPE, name);
    // Only the field's presence is tested here; whether the category exists is judged from the
    // index.
    if (!card.FindField(DDCardRec::PARENT_ID))
        return cardFault(IDS_SYNCFAULT_CARDCATEGORY, name);
    return protectedPartFault(card, name, key);
}

std::unique_ptr<DBWallet::Cryptor> keyForChecks(WalletView& side, WalletView& other)
{
    const bool wasUnlocked = side.isUnlocked();
    // The other side's password is offered as a candidate, which helps when both wallets share
    // one.
    if (!wasUnlocked) {
        PasswordList candidates;
        candidates.addUniquePassword(std::wstring(other.getPassword()));
        if (!side.unlock(&candidates))
            throw SyncException(IDS_SYNCEXCEPTION_LOCKEDFORCHECKS, side.getMessageName().c_str(),
                                other.getMessageName().c_str());
    }
    // The key has to be copied out before the side is locked again.
    CardKey cardKey;
    side.getCardKey(cardKey);
    if (!wasUnlocked)
        side.lock();
    auto key = std::make_unique<DBWallet::Cryptor>();
    key->setEncryptionType(cardKey.encryptionType);
    // The identity is the leading bytes of the card key; whatever the block has beyond them stays
    // zero.
    uint8_t identity[DBWallet::kKeyIdentityBlockSize] = {};
    std::memcpy(identity, cardKey.key, DBWallet::kKeyIdentitySize);
    key->setKey(identity, cardKey.key, cardKey.id);
    return key;
}

void refuseDamagedWallet(WalletView& side, bool withCards, DBWallet::Cryptor* key)
{
    CategoryMap categories;
    side.getCategories(categories);
    const CardIndex& index = side.cardIndex();
    std::wstring found = categoryFault(categories);
    if (found.empty())
        found = cardIndexFault(index, categories);
    if (found.empty() && withCards)
        found = firstCardFault(side, index, nullptr, key);
    if (!found.empty())
        throwDamagedWallet(side, found);
}

// Has to run before the merge touches the side. A card already in a missing category then goes
// into faultyCards, and the later check doesn't blame the merge for it.
SideBefore rememberSide(WalletView& side)
{
    SideBefore before;
    side.getCategories(before.categories);
    const CardIndex& index = side.cardIndex();
    for (const auto& [id, info] : index)
        if (!indexEntryFault(info, index, before.categories).empty())
            before.faultyCards.insert(id);
    return before;
}

void refuseDamagingMerge(WalletView& side, WalletView& other, const SideBefore& before, DBWallet::Cryptor* key)
{
    CategoryMap categories;
    side.getCategories(categories);
    const CardIndex& index = side.cardIndex();
    // Records the commit would leave alone are not read. A card in faultyCards is excused from the
    // index check only: if it is to be written, its record is still checked.
    std::set<int64_t> written;
    for (const auto& [id, info] : index)
        if (side.willWriteCard(id))
            written.insert(id);
    std::wstring found = categoryFault(categories);
    if (found.empty())
        found = cardIndexFault(index, categories, before.faultyCards);
    if (found.empty())
        found = firstCardFault(side, index, &written, key);
    if (!found.empty())
        throw SyncException(IDS_SYNCEXCEPTION_MERGEWOULDDAMAGE, other.getMessageName().c_str(),
                            side.getMessageName().c_str(), found.c_str());
}

} // namespace Sync
