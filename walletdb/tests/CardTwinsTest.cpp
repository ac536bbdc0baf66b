// A card table that holds one card id twice, as a damaged or old file may: every card stays
// reachable, a deletion takes one record and nothing of its twin, and no new card joins the twins.
#include "WalletTestSupport.h"

#include "walletdb/CardDataTable.h"
#include "walletdb/DDCardRec.h"
#include "walletdb/RecordText.h"
#include "walletdb/SettingsRecord.h"
#include "walletdb/blockfile/DBAccess.h"
#include "walletdb/blockfile/ResultCodes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace DBWallet;
using namespace wallettest;

namespace {

// Appends a copy of the card's stored record to the card section through the record table
// alone, beneath the card operations that would give it an id of its own.
void storeTwin(const std::wstring& path, uint64_t id)
{
    DBAccess file;
    bool created = false;
    ASSERT_EQ(file.open(path.c_str(), created, 0, 0), RESULT_OK);
    SettingsRecord settings;
    ASSERT_EQ(settings.read(file), RESULT_OK);
    CardDataTable table(file, settings.get16(SettingsRecord::CARD_SECTION));
    ASSERT_EQ(file.beginTransaction(true), RESULT_OK);
    int32_t index = -1;
    uint32_t code = table.load();
    if (!code)
        code = table.findCard(id, index);
    if (!code) {
        const std::vector<uint16_t> twin(table.words() + index, table.words() + index + table.words()[index]);
        code = table.append(twin.data());
    }
    if (!code)
        code = table.save();
    ASSERT_EQ(file.endTransaction(code), RESULT_OK);
}

class CardTwins : public ::testing::Test {
protected:
    // A wallet whose card "Visa" (notes and picture) is stored twice under one id.
    void SetUp() override
    {
        uint32_t code = 0;
        Database db = openWallet(file, code);
        ASSERT_EQ(code, RESULT_OK);
        ASSERT_EQ(change(*db, [&] { return db->setNoPassword(); }), RESULT_OK);
        bank = addCategory(*db, L"Bank");
        ASSERT_EQ(addCard(*db, bank, L"Visa", L"4111", &picture), RESULT_OK);
        DDCardRec visa;
        ASSERT_EQ(db->getCardViewByName(L"Visa", bank, visa), RESULT_OK);
        twinId = visa.LongLongFieldValue(DDCardRec::CARD_ID);
        db.reset();
        storeTwin(file.widePath(), twinId);
        wallet = openWallet(file, code);
        ASSERT_EQ(code, RESULT_OK);
        ASSERT_EQ(cardCount(), 2u);
    }

    uint64_t cardCount()
    {
        uint64_t count = 0;
        EXPECT_EQ(wallet->getCardCount(count), RESULT_OK);
        return count;
    }

    // The card's name and notes, decrypted, or the error.
    std::wstring cardById(uint64_t id)
    {
        DDCardRec card;
        uint32_t code = wallet->getCard(id, card);
        if (!code && card.IsEncrypted())
            code = card.Decrypt(*wallet);
        if (code)
            return L"error " + std::to_wstring(code);
        return recordText(card, DDCardRec::NAME) + L": " + recordText(card, DDCardRec::NOTES);
    }

    // A new card of the category, committed; its id as the table took it.
    uint64_t addNewCard(const wchar_t* name, const wchar_t* notes, uint64_t id = ~uint64_t(0))
    {
        DDCardRec card;
        EXPECT_EQ(card.CreateCard(name, bank, 0, id), RESULT_OK);
        EXPECT_EQ(card.SetCharField(DDCardRec::NOTES, notes), RESULT_OK);
        EXPECT_EQ(change(*wallet, [&] { return wallet->addCard(card, true); }), RESULT_OK);
        return card.LongLongFieldValue(DDCardRec::CARD_ID);
    }

    ScratchFile file{"card-twins"};
    const std::vector<uint8_t> picture = std::vector<uint8_t>(700, 0x5A);
    uint64_t bank = 0;
    uint64_t twinId = 0;
    Database wallet;
};

TEST_F(CardTwins, ACardAddedBesideThemIsOpenedEditedAndDeletedInTheSameSession)
{
    // The user looks at the twin first: the table's index is built before the card is added.
    EXPECT_EQ(cardById(twinId), L"Visa: 4111");
    const uint64_t added = addNewCard(L"Savings", L"2468");
    EXPECT_EQ(cardById(added), L"Savings: 2468");

    DDCardRec edited;
    ASSERT_EQ(wallet->getCard(added, edited), RESULT_OK);
    ASSERT_EQ(edited.Decrypt(*wallet), RESULT_OK);
    ASSERT_EQ(edited.SetCharField(DDCardRec::NOTES, L"1357"), RESULT_OK);
    ASSERT_EQ(change(*wallet, [&] { return wallet->updateCard(added, edited, true); }), RESULT_OK);
    EXPECT_EQ(cardById(added), L"Savings: 1357");
    EXPECT_EQ(cardById(twinId), L"Visa: 4111");

    ASSERT_EQ(change(*wallet, [&] { return wallet->deleteCard(added, true, nullptr); }), RESULT_OK);
    EXPECT_EQ(cardById(added), L"error " + std::to_wstring(DBW_RECORD_NOT_FOUND));
    EXPECT_EQ(cardCount(), 2u) << "both twins stay";
}

TEST_F(CardTwins, DeletingOneTwinLeavesTheOtherWithItsPicture)
{
    ASSERT_EQ(change(*wallet, [&] { return wallet->deleteCard(twinId, true, nullptr); }), RESULT_OK);
    EXPECT_EQ(cardCount(), 1u);
    EXPECT_EQ(cardById(twinId), L"Visa: 4111");
    uint32_t code = 0;
    EXPECT_EQ(cardPicture(*wallet, bank, L"Visa", code), picture) << "the picture went with the other twin";
    EXPECT_EQ(code, RESULT_OK);

    // And so after reopening.
    wallet.reset();
    wallet = openWallet(file, code);
    ASSERT_EQ(code, RESULT_OK);
    EXPECT_EQ(cardPicture(*wallet, bank, L"Visa", code), picture);
    EXPECT_EQ(code, RESULT_OK);
}

TEST_F(CardTwins, ACardAddedUnderAnIdTheWalletHoldsIsGivenANewOne)
{
    const uint64_t added = addNewCard(L"Mail", L"hunter2", twinId);
    EXPECT_NE(added, twinId);
    EXPECT_EQ(cardById(added), L"Mail: hunter2");
    EXPECT_EQ(cardById(twinId), L"Visa: 4111");
    ASSERT_EQ(change(*wallet, [&] { return wallet->deleteCard(added, true, nullptr); }), RESULT_OK);
    EXPECT_EQ(cardById(twinId), L"Visa: 4111");
    EXPECT_EQ(cardCount(), 2u);
}

} // namespace
