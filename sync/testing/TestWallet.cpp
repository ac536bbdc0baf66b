/*
 * Builds real wallet files through the engine and reads facts back from them. Edits run as
 * callbacks inside change(), which puts one transaction around each, and the add functions hand
 * out an id only when that whole transaction succeeded. The free functions that take a path open
 * the file with an object of their own and close it again, so they report what the file holds, not
 * the state of a live TestWallet.
 */
#include "sync/testing/TestWallet.h"

#include "walletdb/Category.h"
#include "walletdb/DDCardRecLister.h"
#include "walletdb/UniqueId.h"
#include "walletdb/blockfile/DBAccess.h"

#include <memory>
#include <vector>

namespace synctesting {

// The password is set only when the file opened and one was given. With null, a wallet that
// already exists can be opened with its password untouched and unlocked afterwards through
// providePassword().
TestWallet::TestWallet(const std::wstring& path, uint32_t version, const wchar_t* password) : wallet(version)
{
    bool created = true;
    if (wallet.openFile(path.c_str(), created, DBWallet::DBAccess::MODE_SHARE_READ, 0) == 0 && password)
        change([&] { return wallet.setPassword(password); });
}

TestWallet::~TestWallet() { wallet.close(); }

uint32_t TestWallet::change(const std::function<uint32_t()>& work)
{
    // When the transaction does not begin, the work is not run and there is nothing to end.
    if (const uint32_t code = wallet.beginTransaction(true))
        return code;
    // The work's code is handed to endTransaction(), and what that returns is the result. A
    // callback therefore reports failure by returning non-zero, and a failure while ending shows
    // up even when the work itself returned 0.
    return wallet.endTransaction(work());
}

uint64_t TestWallet::addCategory(const wchar_t* name, uint64_t parentId)
{
    // Drawn outside the callback so that the same value can be stored in the category and returned
    // once the transaction has ended.
    const uint64_t id = DBWallet::newUniqueId();
    const uint32_t code = change([&]() -> uint32_t {
        auto* category = new DBWallet::Category;
        category->setName(name);
        category->setId(id);
        if (!parentId)
            return wallet.appendCategory(category);
        DBWallet::Category* parent = nullptr;
        if (const uint32_t found = wallet.getCategory(parentId, parent)) {
            // Nothing has taken the new category on this path, so it is freed here. On the other
            // paths the pointer has been passed on and must not be deleted.
            delete category;
            return found;
        }
        parent->addChild(category);
        return wallet.saveCategories();
    });
    return code == 0 ? id : 0;
}

uint64_t TestWallet::addCard(const wchar_t* name, uint64_t categoryId, const wchar_t* notes,
                             const std::function<uint32_t(DBWallet::DDCardRec&)>& edit)
{
    uint64_t id = 0;
    const uint32_t code = change([&]() -> uint32_t {
        DBWallet::DDCardRec card;
        if (const uint32_t created = card.CreateCard(name, categoryId, 0, ~uint64_t(0)))
            return created;
        if (notes)
            if (const uint32_t set = card.SetCharField(DBWallet::DDCardRec::NOTES, notes))
                return set;
        // Runs after the notes are set, so the edit can replace them, and inside the open
        // transaction, so it can also store data such as embedded files in this wallet. An empty
        // function tests false and is skipped.
        if (edit)
            if (const uint32_t edited = edit(card))
                return edited;
        // Read after the edit, so the returned id is the one the card is stored under.
        id = card.LongLongFieldValue(DBWallet::DDCardRec::CARD_ID);
        return wallet.addCard(card, true);
    });
    // The id was filled in before the card was stored, so it counts only when the transaction gave
    // 0.
    return code == 0 ? id : 0;
}

uint64_t TestWallet::addShortcut(const wchar_t* name, uint64_t categoryId, uint64_t sourceId)
{
    uint64_t id = 0;
    const uint32_t code = change([&]() -> uint32_t {
        DBWallet::DDCardRec card;
        if (const uint32_t created = card.CreateShortcut(name, categoryId, sourceId))
            return created;
        id = card.LongLongFieldValue(DBWallet::DDCardRec::CARD_ID);
        return wallet.addCard(card, true);
    });
    return code == 0 ? id : 0;
}

std::vector<uint8_t> sampleBytes(size_t size, uint8_t seed)
{
    std::vector<uint8_t> bytes(size);
    // The added 1 keeps the start value from being zero for seed 0. Unsigned arithmetic wraps, so
    // a size and seed give the same bytes on each run.
    uint32_t x = seed * 2654435761u + 1;
    for (uint8_t& b : bytes) {
        x = x * 1103515245u + 12345u;
        // The low bits of such a generator repeat quickly, so bits 16 to 23 are used. With seed 0,
        // x goes from 1 to 1103527590 and the first byte is 198.
        b = uint8_t(x >> 16);
    }
    return bytes;
}

std::map<std::wstring, std::wstring> cardsOf(const std::wstring& path, const wchar_t* password)
{
    std::map<std::wstring, std::wstring> cards;
    DBWallet::Wallet wallet(0);
    bool created = false;
    // The password is tried only when the open gave 0. Either failure returns the map still empty,
    // which looks the same as a wallet without cards.
    if (wallet.openFile(path.c_str(), created, 4, 0) || wallet.providePassword(password))
        return cards;
    struct Lister : DBWallet::DDCardRecLister {
        uint32_t listCard(uint32_t, DBWallet::DDCardRec& card) override
        {
            // Zeroed, so a field the card does not have reads as an empty string. Cards that share
            // a name share one map entry, and the one listed last wins.
            wchar_t name[128] = {}, notes[128] = {};
            card.GetCharField(DBWallet::DDCardRec::NAME, name, 128);
            card.GetCharField(DBWallet::DDCardRec::NOTES, notes, 128);
            (*cards)[name] = notes;
            return 0;
        }
        bool wantsDecryptedCards() const override { return true; }
        std::map<std::wstring, std::wstring>* cards = nullptr;
    } lister;
    // A local struct cannot use the function's variables, so the map is handed over by pointer,
    // and this must happen before the listing starts.
    lister.cards = &cards;
    wallet.forEachCard(lister, true);
    wallet.close();
    return cards;
}

uint32_t TestWallet::changePassword(const wchar_t* password, uint32_t atSeconds)
{
    return change([&]() -> uint32_t {
        if (const uint32_t code = wallet.setPassword(password))
            return code;
        // Written after the password, in the same transaction, so that atSeconds is the last time
        // stored and no state with only one of the two changes is committed between them.
        return wallet.setPasswordSetTime(atSeconds);
    });
}

uint32_t TestWallet::editNotes(uint64_t id, const wchar_t* notes)
{
    return change([&]() -> uint32_t {
        DBWallet::DDCardRec card;
        if (uint32_t code = wallet.getCard(id, card))
            return code;
        // getCard() gives the record encrypted as stored, so it has to be decrypted before its
        // protected notes can be replaced.
        if (uint32_t code = card.DecryptWith(*wallet.getCryptor()))
            return code;
        card.setReadable(true);
        if (uint32_t code = card.SetCharField(DBWallet::DDCardRec::NOTES, notes))
            return code;
        return wallet.updateCard(id, card, true);
    });
}

uint64_t TestWallet::cardId(const wchar_t* name)
{
    struct Lister : DBWallet::DDCardRecLister {
        uint32_t listCard(uint32_t, DBWallet::DDCardRec& card) override
        {
            wchar_t cardName[128] = {};
            card.GetCharField(DBWallet::DDCardRec::NAME, cardName, 128);
            // The listing goes on after a match, so of several cards with this name the one listed
            // last is returned.
            if (wanted == cardName)
                found = card.LongLongFieldValue(DBWallet::DDCardRec::CARD_ID);
            return 0;
        }
        std::wstring wanted;
        uint64_t found = 0;
    } lister;
    lister.wanted = name;
    wallet.forEachCard(lister, false);
    return lister.found;
}

uint32_t versionOf(const std::wstring& path)
{
    DBWallet::Wallet wallet(0);
    // Has to come before the open, so that a file in an old format can be opened and its version
    // read.
    wallet.setMinimumVersion(1);
    bool created = false;
    if (wallet.openFile(path.c_str(), created, 4, 0))
        return 0;
    const uint32_t version = wallet.getDatabaseVersion();
    wallet.close();
    return version;
}

uint32_t commitCountOf(const std::wstring& path)
{
    // Works on the block file beneath the wallet object, so no password is involved.
    DBWallet::DBAccess raw(nullptr, 2);
    bool created = false;
    if (raw.open(path.c_str(), created, 4, 0))
        return 0;
    const uint32_t count = raw.getCommitCount();
    raw.close();
    return count;
}

uint64_t dataKeyIdOf(const std::wstring& path)
{
    DBWallet::Wallet wallet(0);
    bool created = false;
    if (wallet.openFile(path.c_str(), created, 4, 0))
        return 0;
    uint64_t id = 0;
    // Reset on failure, so the caller gets 0 whatever the call left in the variable.
    if (wallet.getKeyId(id) != 0)
        id = 0;
    wallet.close();
    return id;
}

} // namespace synctesting
