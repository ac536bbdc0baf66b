/*
 * Reads a wallet file back into plain values for tests to compare, and changes single cards in it
 * the way a user would. Each function takes a path, opens the wallet itself with the password
 * "secret" and keeps nothing open between calls. Changes take one of two routes: changeCard
 * decrypts a card, hands it to a callback and stores the whole record again, while renameInList
 * and moveTo ask the wallet to change a card found by its category id and name. The changing
 * functions report failure through fatal gtest assertions, which end only the function they stand
 * in, so a caller has to check for them itself.
 */
#include "CardValues.h"

#include "sync/testing/TestWallet.h"
#include "walletdb/Category.h"
#include "walletdb/DDCardRecLister.h"
#include "walletdb/EmbeddedFileBuffer.h"

#include <QString>
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

namespace runtest {

namespace {

using DBWallet::DDCardRec;

std::wstring textOf(const DDCardRec& card, uint16_t field)
{
    // Zeroed, so a field that writes nothing here reads as empty text.
    wchar_t text[256] = {};
    card.GetCharField(field, text, 256);
    return text;
}

std::vector<uint8_t> fileOf(DBWallet::Wallet& wallet, const DDCardRec& card, int slot)
{
    DBWallet::EmbeddedFileBuffer file;
    // A failed read gives the same empty result as a card with no file in the slot.
    if (card.ReadEmbeddedFile(wallet, slot, file, true) != 0)
        return {};
    return {file.payload(), file.payload() + file.length()};
}

} // namespace

std::vector<CardValues> valuesOf(const std::wstring& path)
{
    std::vector<CardValues> values;
    DBWallet::Wallet wallet(0);
    bool created = false;
    // Either call's nonzero code ends the read with an empty list; the password is tried only once
    // the file has opened.
    if (wallet.openFile(path.c_str(), created, 4, 0) || wallet.providePassword(L"secret"))
        return values;
    struct Lister : DBWallet::DDCardRecLister {
        uint32_t listCard(uint32_t, DDCardRec& card) override
        {
            // Each card is copied because its fields and files are read after the walk, when the
            // reference passed in may no longer hold it.
            cards.push_back(std::make_unique<DDCardRec>());
            if (cards.back()->DupRecord(card.GetRecord()) != 0)
                cards.pop_back(); // left out, so the values show the loss
            return 0;
        }
        bool wantsDecryptedCards() const override { return true; }
        std::vector<std::unique_ptr<DDCardRec>> cards;
    } lister;
    wallet.forEachCard(lister, true);
    // Done before the wallet is closed, as fileOf reads the embedded files through it.
    for (const auto& card : lister.cards)
        values.push_back({textOf(*card, DDCardRec::NAME), textOf(*card, DDCardRec::NOTES),
                          textOf(*card, kPasswordField), fileOf(wallet, *card, DDCardRec::SLOT_PICTURE),
                          fileOf(wallet, *card, DDCardRec::SLOT_ATTACHMENT)});
    wallet.close();
    return values;
}

long countNamed(const std::vector<CardValues>& cards, const std::wstring& prefix)
{
    // A plain prefix match: "Gym" counts "Gym" and "Gym 2", but "Gym club" as well.
    return std::count_if(cards.begin(), cards.end(),
                         [&](const CardValues& card) { return card.name.rfind(prefix, 0) == 0; });
}

std::string listed(const std::vector<CardValues>& cards)
{
    std::string text;
    for (const CardValues& card : cards)
        text +=
            QString::fromStdWString(card.name + L": notes \"" + card.notes + L"\", password \"" + card.password + L"\"")
                .toStdString() +
            ", picture " + std::to_string(card.picture.size()) + " bytes, attachment " +
            std::to_string(card.attachment.size()) + " bytes\n";
    return text;
}

void changeCard(const std::wstring& path, const std::wstring& name,
                const std::function<uint32_t(DBWallet::Wallet&, DDCardRec&)>& edit)
{
    synctesting::TestWallet wallet(path);
    ASSERT_EQ(wallet.wallet.providePassword(L"secret"), 0u);
    const uint64_t id = wallet.cardId(name.c_str());
    // An id of 0 means that no card has this name.
    ASSERT_NE(id, 0u) << QString::fromStdWString(name).toStdString();
    // The first nonzero code ends the steps and fails the assertion, so a card that can't be read,
    // decrypted or edited is never passed to updateCard.
    ASSERT_EQ(wallet.change([&]() -> uint32_t {
        DDCardRec card;
        if (const uint32_t code = wallet.wallet.getCard(id, card))
            return code;
        if (const uint32_t code = card.DecryptWith(*wallet.wallet.getCryptor()))
            return code;
        card.setReadable(true);
        if (const uint32_t code = edit(wallet.wallet, card))
            return code;
        // Runs even when the callback changed nothing, so a callback that just returns 0 saves the
        // card again as it is.
        return wallet.wallet.updateCard(id, card, true);
    }),
              0u);
}

void setPassword(const std::wstring& path, const std::wstring& name, const wchar_t* password)
{
    changeCard(path, name,
               [&](DBWallet::Wallet&, DDCardRec& card) { return card.SetCharField(kPasswordField, password); });
}

void rename(const std::wstring& path, const std::wstring& name, const wchar_t* newName)
{
    changeCard(path, name,
               [&](DBWallet::Wallet&, DDCardRec& card) { return card.SetCharField(DDCardRec::NAME, newName); });
}

void renameInList(const std::wstring& path, const wchar_t* name, const wchar_t* newName)
{
    synctesting::TestWallet wallet(path);
    ASSERT_EQ(wallet.wallet.providePassword(L"secret"), 0u);
    DDCardRec stored;
    ASSERT_EQ(wallet.getCard(wallet.cardId(name), stored), 0u);
    // The parent id is read without decrypting the card.
    const uint64_t category = stored.LongLongFieldValue(DDCardRec::PARENT_ID);
    ASSERT_EQ(wallet.change([&] { return wallet.wallet.renameCard(category, name, newName); }), 0u);
}

void moveTo(const std::wstring& path, const wchar_t* name, const wchar_t* category)
{
    synctesting::TestWallet wallet(path);
    ASSERT_EQ(wallet.wallet.providePassword(L"secret"), 0u);
    ASSERT_EQ(wallet.wallet.loadCategories(), 0u);
    DBWallet::Category* found = nullptr;
    // A category that isn't found is added first, in a step of its own before the move.
    const uint64_t to =
        wallet.wallet.findCategory(category, found) == 0 && found ? found->getId() : wallet.addCategory(category);
    DDCardRec stored;
    ASSERT_EQ(wallet.getCard(wallet.cardId(name), stored), 0u);
    const uint64_t from = stored.LongLongFieldValue(DDCardRec::PARENT_ID);
    ASSERT_EQ(wallet.change([&] { return wallet.wallet.moveCard(from, name, to); }), 0u);
}

void putFile(const std::wstring& path, const std::wstring& name, int slot, const std::vector<uint8_t>& bytes,
             const wchar_t* fileName)
{
    changeCard(path, name, [&](DBWallet::Wallet& wallet, DDCardRec& card) {
        return card.EmbedFileData(wallet, slot, bytes.data(), uint32_t(bytes.size()), fileName, true);
    });
}

void removeFile(const std::wstring& path, const std::wstring& name, int slot)
{
    changeCard(path, name, [&](DBWallet::Wallet& wallet, DDCardRec& card) { return card.RemoveFile(wallet, slot); });
}

} // namespace runtest
