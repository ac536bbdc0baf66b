/*
 * Reads a wallet file back as plain values that a test can compare, with a fresh wallet object for
 * each call. The two functions that look at cards work in two passes: a lister copies the records,
 * and only after the listing do they call the wallet again for categories or checks. Failures come
 * back as values too: an empty map, false, or an entry in the list.
 */
#include "sync/testing/WalletContent.h"

#include "walletdb/Category.h"
#include "walletdb/DDCardRec.h"
#include "walletdb/DDCardRecLister.h"
#include "walletdb/Wallet.h"

#include <memory>
#include <vector>

namespace synctesting {

using DBWallet::DDCardRec;

// Name -> (category name, notes) of every card, read with the password.
std::map<std::wstring, std::pair<std::wstring, std::wstring>> contentOf(const std::wstring& path,
                                                                        const wchar_t* password)
{
    std::map<std::wstring, std::pair<std::wstring, std::wstring>> content;
    DBWallet::Wallet wallet(0);
    bool created = false;
    if (wallet.openFile(path.c_str(), created, 4, 0) || wallet.providePassword(password))
        return content;
    // The category lookups in the loop below depend on this.
    wallet.loadCategories();
    struct Lister : DBWallet::DDCardRecLister {
        uint32_t listCard(uint32_t, DDCardRec& card) override
        {
            // Each copy sits behind a pointer, so growing the vector moves pointers and not
            // records.
            cards.push_back(std::make_unique<DDCardRec>());
            if (cards.back()->DupRecord(card.GetRecord()) != 0)
                cards.pop_back(); // left out, so the content shows the loss
            return 0;
        }
        // The notes are protected text and would not be readable in a record as stored.
        bool wantsDecryptedCards() const override { return true; }
        std::vector<std::unique_ptr<DDCardRec>> cards;
    } lister;
    wallet.forEachCard(lister, true);
    for (auto& stored : lister.cards) {
        DDCardRec& card = *stored;
        wchar_t name[128] = {}, notes[128] = {};
        card.GetCharField(DDCardRec::NAME, name, 128);
        card.GetCharField(DDCardRec::NOTES, notes, 128);
        DBWallet::Category* category = nullptr;
        std::wstring categoryName;
        // A card whose category cannot be found stays in the result with an empty category name,
        // so a comparison shows the broken link.
        if (wallet.getCategory(card.LongLongFieldValue(DDCardRec::PARENT_ID), category) == 0 && category)
            categoryName = category->getName();
        // Names are the keys: of two cards with one name only the one listed last remains.
        content[name] = {categoryName, notes};
    }
    wallet.close();
    return content;
}

bool opensWith(const std::wstring& path, const wchar_t* password)
{
    DBWallet::Wallet wallet(0);
    bool created = false;
    if (wallet.openFile(path.c_str(), created, 4, 0))
        return false;
    // The result is kept in a variable so that the wallet is closed after a wrong password as
    // well.
    const bool unlocked = wallet.providePassword(password) == 0;
    wallet.close();
    return unlocked;
}

} // namespace synctesting

namespace synctesting {

std::vector<std::wstring> cardCheckFailures(const std::wstring& path, const wchar_t* password)
{
    DBWallet::Wallet wallet(0);
    bool created = false;
    // The steps run in this order and stop at the first non-zero code. Categories that do not load
    // count as a wallet that does not open, because the card check below is given this wallet to
    // work with.
    if (wallet.openFile(path.c_str(), created, 4, 0) || wallet.providePassword(password) || wallet.loadCategories()) {
        wallet.close();
        return {L"the wallet does not open"};
    }
    struct Lister : DBWallet::DDCardRecLister {
        uint32_t listCard(uint32_t, DDCardRec& card) override
        {
            cards.push_back(std::make_unique<DDCardRec>());
            if (cards.back()->DupRecord(card.GetRecord()) != 0)
                return 1;
            return 0;
        }
        std::vector<std::unique_ptr<DDCardRec>> cards;
    } lister;
    std::vector<std::wstring> failures;
    // No early return: the cards collected before the error are still checked, so the result can
    // hold this entry and card entries together.
    if (const uint32_t code = wallet.forEachCard(lister, false))
        failures.push_back(L"the cards cannot be listed: " + std::to_wstring(code));
    for (auto& card : lister.cards) {
        uint16_t field = 0;
        if (const uint32_t code = card->ValidateCard(wallet, true, false, field)) {
            wchar_t name[128] = {};
            card->GetCharField(DDCardRec::NAME, name, 128);
            failures.push_back(std::wstring(name) + L": " + std::to_wstring(code));
        }
    }
    wallet.close();
    return failures;
}

} // namespace synctesting
