// A card table that holds one card id twice, as a damaged or old file may: every card stays
// reachable under an id of its own, a deletion or an edit takes one record and nothing of its twin,
// no new card joins the twins, and the file keeps its ids until the repair gives each card its own.
#include "WalletTestSupport.h"

#include "walletdb/CardDataTable.h"
#include "walletdb/DDCardRec.h"
#include "walletdb/DDCardRecLister.h"
#include "walletdb/RecordText.h"
#include "walletdb/SettingsRecord.h"
#include "walletdb/blockfile/DBAccess.h"
#include "walletdb/blockfile/ResultCodes.h"
#include "walletdb/testing/StoredCardIds.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

using namespace DBWallet;
using namespace wallettest;

namespace {

// Appends a copy of the card's stored record to the card section through the record table
// alone, beneath the card operations that would give it an id of its own.
void storeTwin(const std::wstring& path, uint64_t id)
{
    // An ASSERT that fails in here returns from this helper alone. SetUp finds out through its own
    // check that the reopened wallet counts two cards.
    DBAccess file;
    bool created = false;
    ASSERT_EQ(file.open(path.c_str(), created, 0, 0), RESULT_OK);
    SettingsRecord settings;
    ASSERT_EQ(settings.read(file), RESULT_OK);
    CardDataTable table(file, settings.get16(SettingsRecord::CARD_SECTION));
    // From here to endTransaction errors travel in code instead of being asserted, because an
    // ASSERT would return with the transaction still open.
    ASSERT_EQ(file.beginTransaction(true), RESULT_OK);
    int32_t index = -1;
    uint32_t code = table.load();
    if (!code)
        code = table.findCard(id, index);
    if (!code) {
        // A record begins with its own length in words, so a record of 40 words at index 100 is
        // copied from words 100 to 139, length word included. The copy is taken out of the table
        // first, so that append does not read from the storage it is adding to.
        const std::vector<uint16_t> twin(table.words() + index, table.words() + index + table.words()[index]);
        code = table.append(twin.data());
    }
    if (!code)
        code = table.save();
    ASSERT_EQ(file.endTransaction(code), RESULT_OK);
}

// The ids the wallet lists its cards under, with their names, in table order.
std::vector<std::pair<std::wstring, uint64_t>> listedCards(WalletDatabase& wallet)
{
    // Gathers a name and an id for each card handed to it. Both are read from the record as it
    // comes, without decryption, and answering RESULT_OK lets the listing go on to the next card.
    struct Names : DDCardRecLister {
        std::vector<std::pair<std::wstring, uint64_t>> cards;
        uint32_t listCard(uint32_t, DDCardRec& card) override
        {
            cards.emplace_back(recordText(card, DDCardRec::NAME), card.LongLongFieldValue(DDCardRec::CARD_ID));
            return RESULT_OK;
        }
    } names;
    // EXPECT and not ASSERT, since ASSERT can only be used in a function that returns void. After
    // a failure the test goes on with the cards gathered so far.
    EXPECT_EQ(wallet.forEachCard(names, false), RESULT_OK);
    return names.cards;
}

// The card's name and notes, decrypted, or the error.
std::wstring cardById(WalletDatabase& wallet, uint64_t id)
{
    // An error comes back as text, such as "error 7" for code 7, so one string comparison checks a
    // card's content as well as the expected failure to find it.
    DDCardRec card;
    uint32_t code = wallet.getCard(id, card);
    if (!code && card.IsEncrypted())
        code = card.Decrypt(wallet);
    if (code)
        return L"error " + std::to_wstring(code);
    return recordText(card, DDCardRec::NAME) + L": " + recordText(card, DDCardRec::NOTES);
}

uint64_t countOf(WalletDatabase& wallet)
{
    uint64_t count = 0;
    EXPECT_EQ(wallet.getCardCount(count), RESULT_OK);
    return count;
}

// The two records here are word-for-word copies. They share the name, the notes and the reference
// to the picture, so a test can tell them apart only by the ids they are listed under.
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
        // storeTwin opens the file by itself, so the wallet lets go of it first. It is opened
        // again afterwards to read the table with the second record in it, which is why the id is
        // noted before this line.
        db.reset();
        storeTwin(file.widePath(), twinId);
        wallet = openWallet(file, code);
        ASSERT_EQ(code, RESULT_OK);
        ASSERT_EQ(countOf(*wallet), 2u);
    }

    // This member hides the free function of the same name, so the leading :: is needed to reach
    // the one that takes a wallet.
    std::wstring cardById(uint64_t id) { return ::cardById(*wallet, id); }

    // A new card of the category, committed; its id as the table took it.
    uint64_t addNewCard(const wchar_t* name, const wchar_t* notes, uint64_t id = ~uint64_t(0))
    {
        // The default id, all bits set, asks for a new one. The id is read back from the card
        // after addCard because the table may replace the one given to CreateCard, as it does when
        // a twin's id is passed in.
        DDCardRec card;
        EXPECT_EQ(card.CreateCard(name, bank, 0, id), RESULT_OK);
        EXPECT_EQ(card.SetCharField(DDCardRec::NOTES, notes), RESULT_OK);
        EXPECT_EQ(change(*wallet, [&] { return wallet->addCard(card, true); }), RESULT_OK);
        return card.LongLongFieldValue(DDCardRec::CARD_ID);
    }

    // Declared before the wallet, so that the wallet, destroyed first, has closed the file by the
    // time the ScratchFile goes.
    ScratchFile file{"card-twins"};
    const std::vector<uint8_t> picture = std::vector<uint8_t>(700, 0x5A);
    uint64_t bank = 0;
    uint64_t twinId = 0;
    Database wallet;
};

// All of this runs in one open wallet without reopening. An index left over from before the
// addition would show here, either as a new card that is not found or as an id that leads to the
// wrong record.
TEST_F(CardTwins, ACardAddedBesideThemIsOpenedEditedAndDeletedInTheSameSession)
{
    // The user looks at the twin first: the table's index is built before the card is added.
    EXPECT_EQ(cardById(twinId), L"Visa: 4111");
    const uint64_t added = addNewCard(L"Savings", L"2468");
    EXPECT_EQ(cardById(added), L"Savings: 2468");

    DDCardRec edited;
    // The record is read and decrypted before its notes are replaced, and the whole of it goes
    // back through updateCard. The name must therefore survive the edit along with the new notes.
    ASSERT_EQ(wallet->getCard(added, edited), RESULT_OK);
    ASSERT_EQ(edited.Decrypt(*wallet), RESULT_OK);
    ASSERT_EQ(edited.SetCharField(DDCardRec::NOTES, L"1357"), RESULT_OK);
    ASSERT_EQ(change(*wallet, [&] { return wallet->updateCard(added, edited, true); }), RESULT_OK);
    EXPECT_EQ(cardById(added), L"Savings: 1357");
    EXPECT_EQ(cardById(twinId), L"Visa: 4111");

    ASSERT_EQ(change(*wallet, [&] { return wallet->deleteCard(added, true, nullptr); }), RESULT_OK);
    EXPECT_EQ(cardById(added), L"error " + std::to_wstring(DBW_RECORD_NOT_FOUND));
    // Three cards less the added one. A deletion that took a twin along, or instead, would change
    // this count or the reads before it.
    EXPECT_EQ(countOf(*wallet), 2u) << "both twins stay";
}

TEST_F(CardTwins, DeletingOneTwinLeavesTheOtherWithItsPicture)
{
    // The ids are taken before the deletion, because the record left must still answer in this
    // session to the id it was listed under. The first record is listed under the stored id, so
    // deleting twinId takes that one.
    const auto listed = listedCards(*wallet);
    ASSERT_EQ(listed.size(), 2u);
    ASSERT_EQ(listed[0].second, twinId);
    const uint64_t other = listed[1].second;
    ASSERT_EQ(change(*wallet, [&] { return wallet->deleteCard(twinId, true, nullptr); }), RESULT_OK);
    EXPECT_EQ(countOf(*wallet), 1u);
    EXPECT_EQ(cardById(other), L"Visa: 4111");
    uint32_t code = 0;
    // Both records refer to the same stored picture. Deleting one of them must notice that the
    // other still uses it and leave the picture in the file.
    EXPECT_EQ(cardPicture(*wallet, bank, L"Visa", code), picture) << "the picture went with the other twin";
    EXPECT_EQ(code, RESULT_OK);

    // And so after reopening, where the one record left is read under the id the file stores.
    wallet.reset();
    wallet = openWallet(file, code);
    ASSERT_EQ(code, RESULT_OK);
    EXPECT_EQ(cardPicture(*wallet, bank, L"Visa", code), picture);
    EXPECT_EQ(code, RESULT_OK);
    EXPECT_EQ(cardById(twinId), L"Visa: 4111");
}

TEST_F(CardTwins, ACardAddedUnderAnIdTheWalletHoldsIsGivenANewOne)
{
    // Asks for an id that is already in use. The table has to choose another, or the new card
    // would become a third record under the twins' id.
    const uint64_t added = addNewCard(L"Mail", L"hunter2", twinId);
    EXPECT_NE(added, twinId);
    EXPECT_EQ(cardById(added), L"Mail: hunter2");
    EXPECT_EQ(cardById(twinId), L"Visa: 4111");
    // Deleting by the new id must take the new record and neither twin, which the count of two
    // confirms.
    ASSERT_EQ(change(*wallet, [&] { return wallet->deleteCard(added, true, nullptr); }), RESULT_OK);
    EXPECT_EQ(cardById(twinId), L"Visa: 4111");
    EXPECT_EQ(countOf(*wallet), 2u);
}

// Two different cards under one id: "Alpha" (notes and a picture) first in the table, "Beta" after
// it, as a file made by another program may hold them.
class OneIdTwice : public ::testing::Test {
protected:
    // Both cards are first added in the normal way, each with an id of its own. With the wallet
    // closed, Beta's record is then written under Alpha's id, and the wallet is opened again to
    // read the doubled id from the file.
    void SetUp() override
    {
        uint32_t code = 0;
        Database db = openWallet(file, code);
        ASSERT_EQ(code, RESULT_OK);
        ASSERT_EQ(change(*db, [&] { return db->setNoPassword(); }), RESULT_OK);
        bank = addCategory(*db, L"Bank");
        ASSERT_EQ(addCard(*db, bank, L"Alpha", L"alpha notes", &picture), RESULT_OK);
        ASSERT_EQ(addCard(*db, bank, L"Beta", L"beta notes"), RESULT_OK);
        DDCardRec card;
        ASSERT_EQ(db->getCardViewByName(L"Alpha", bank, card), RESULT_OK);
        storedId = card.LongLongFieldValue(DDCardRec::CARD_ID);
        ASSERT_EQ(db->getCardViewByName(L"Beta", bank, card), RESULT_OK);
        // Needed only to find Beta's record in the file. The tests use the id Beta is listed under
        // after the change, which takeListedIds puts in betaId.
        const uint64_t betaOwnId = card.LongLongFieldValue(DDCardRec::CARD_ID);
        db.reset();
        ASSERT_EQ(walletdbtesting::storeUnderIdOf(file.widePath(), betaOwnId, storedId), RESULT_OK);
        reopen();
        // A failed ASSERT inside takeListedIds leaves that function alone. The wrapper ends SetUp
        // as well, and googletest then skips the test body instead of running it with ids of zero.
        ASSERT_NO_FATAL_FAILURE(takeListedIds());
    }

    void reopen()
    {
        // Closes the old wallet first. Without this line openWallet would run while the old one
        // still had the file open, since an assignment evaluates its right side before it replaces
        // the left.
        wallet.reset();
        uint32_t code = 0;
        wallet = openWallet(file, code);
        ASSERT_EQ(code, RESULT_OK);
    }

    // The ids the two cards are listed under, as a view of the wallet would take them.
    void takeListedIds()
    {
        // The listing is in table order, so checking the names by position also proves that
        // Alpha's record still stands before Beta's. A test that changes this order cannot call
        // this function afterwards.
        const auto listed = listedCards(*wallet);
        ASSERT_EQ(listed.size(), 2u);
        ASSERT_EQ(listed[0].first, L"Alpha");
        ASSERT_EQ(listed[1].first, L"Beta");
        alphaId = listed[0].second;
        betaId = listed[1].second;
    }

    std::wstring cardById(uint64_t id) { return ::cardById(*wallet, id); }

    using Repeated = std::vector<std::pair<uint64_t, std::vector<uint64_t>>>;
    // Turns the wallet's groups into plain pairs that can be compared: the id the file stores,
    // then the ids its cards are reached by, in table order. For the wallet SetUp builds this is
    // {storedId, {alphaId, betaId}}; when no id is stored twice the list is empty.
    Repeated repeatedIds()
    {
        RepeatedCardIdList list;
        EXPECT_EQ(wallet->listRepeatedCardIds(list), RESULT_OK);
        Repeated repeated;
        for (const CardIdTwins::Group& group : list)
            repeated.emplace_back(group.storedId, group.cardIds);
        return repeated;
    }

    // Finds the picture by category and card name and not by id, so this check does not lean on
    // the id lookup that the tests examine.
    std::vector<uint8_t> alphaPicture()
    {
        uint32_t code = 0;
        std::vector<uint8_t> bytes = cardPicture(*wallet, bank, L"Alpha", code);
        EXPECT_EQ(code, RESULT_OK);
        return bytes;
    }

    // Reads, decrypts and edits the card outside a transaction and opens one only to store it. The
    // first error is returned as it is, and nothing is written when the card cannot be read or
    // edited.
    uint32_t setNotes(uint64_t id, const wchar_t* notes)
    {
        DDCardRec card;
        if (uint32_t code = wallet->getCard(id, card))
            return code;
        if (uint32_t code = card.Decrypt(*wallet))
            return code;
        if (uint32_t code = card.SetCharField(DDCardRec::NOTES, notes))
            return code;
        return change(*wallet, [&] { return wallet->updateCard(id, card, true); });
    }

    // As in the fixture above, the file is declared before the wallet so that it outlives it.
    ScratchFile file{"one-id-twice"};
    const std::vector<uint8_t> picture = std::vector<uint8_t>(900, 0xA5);
    uint64_t bank = 0;
    uint64_t storedId = 0;
    uint64_t alphaId = 0;
    uint64_t betaId = 0;
    Database wallet;
};

TEST_F(OneIdTwice, EachCardIsListedUnderAnIdThatReachesIt)
{
    EXPECT_EQ(alphaId, storedId) << "the first keeps the id the file stores";
    // The second card cannot be listed under the stored id, because that id leads to the first.
    // The wallet gives it another, which the file does not yet hold.
    EXPECT_NE(betaId, alphaId);
    EXPECT_EQ(cardById(alphaId), L"Alpha: alpha notes");
    EXPECT_EQ(cardById(betaId), L"Beta: beta notes");
    bool exists = false;
    // The existence check must accept the id given by the wallet just as getCard does, although no
    // record is stored under it.
    ASSERT_EQ(wallet->doesCardExist(betaId, exists), RESULT_OK);
    EXPECT_TRUE(exists);
}

TEST_F(OneIdTwice, TheSecondCardHasTheSameIdInEverySessionAndEveryCopyOfTheFile)
{
    // Kept aside because takeListedIds overwrites betaId. The id is not in the file, so it has to
    // be worked out the same way at each opening; one drawn at random would differ here.
    const uint64_t first = betaId;
    reopen();
    ASSERT_NO_FATAL_FAILURE(takeListedIds());
    EXPECT_EQ(betaId, first);

    // A copy repaired elsewhere gives the card the id this one does.
    wallet.reset();
    ScratchFile copy{"one-id-twice-copy"};
    // The wallet was closed just before, so these bytes are the file as a finished session leaves
    // it.
    const std::vector<uint8_t> bytes = fileBytes(file);
    {
        std::FILE* out = std::fopen(copy.path().c_str(), "wb");
        ASSERT_NE(out, nullptr);
        ASSERT_EQ(std::fwrite(bytes.data(), 1, bytes.size(), out), bytes.size());
        // Closing writes out what the stream still buffers, so the copy is whole before openWallet
        // reads it.
        std::fclose(out);
    }
    uint32_t code = 0;
    wallet = openWallet(copy, code);
    ASSERT_EQ(code, RESULT_OK);
    ASSERT_EQ(change(*wallet, [&] { return wallet->repairRepeatedCardIds(); }), RESULT_OK);
    EXPECT_EQ(listedCards(*wallet),
              (std::vector<std::pair<std::wstring, uint64_t>>{{L"Alpha", alphaId}, {L"Beta", first}}));
}

TEST_F(OneIdTwice, DeletingTheSecondLeavesTheFirstWhole)
{
    // Both records carry the same stored id. A deletion that searched the file's ids would meet
    // Alpha first and take the wrong card, along with the picture that belongs to Alpha alone.
    ASSERT_EQ(change(*wallet, [&] { return wallet->deleteCard(betaId, true, nullptr); }), RESULT_OK);
    EXPECT_EQ(cardById(alphaId), L"Alpha: alpha notes");
    EXPECT_EQ(alphaPicture(), picture);
    EXPECT_EQ(countOf(*wallet), 1u);

    // With one record left under the stored id, nothing has to be told apart any more, and Alpha
    // is found under storedId.
    reopen();
    const auto listed = listedCards(*wallet);
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_EQ(listed[0].first, L"Alpha");
    EXPECT_EQ(cardById(storedId), L"Alpha: alpha notes");
    EXPECT_EQ(alphaPicture(), picture);
}

TEST_F(OneIdTwice, EditingTheSecondChangesOnlyIt)
{
    // The update must find Beta's record by betaId and yet write it back with storedId in it. The
    // last check of this test would find no group if betaId had reached the file.
    ASSERT_EQ(setNotes(betaId, L"typed into Beta"), RESULT_OK);
    EXPECT_EQ(cardById(alphaId), L"Alpha: alpha notes");
    EXPECT_EQ(cardById(betaId), L"Beta: typed into Beta");

    reopen();
    ASSERT_NO_FATAL_FAILURE(takeListedIds());
    EXPECT_EQ(cardById(alphaId), L"Alpha: alpha notes");
    EXPECT_EQ(cardById(betaId), L"Beta: typed into Beta");
    EXPECT_EQ(alphaPicture(), picture);
    EXPECT_EQ(repeatedIds(), (Repeated{{storedId, {alphaId, betaId}}})) << "the file keeps its ids until repaired";
}

TEST_F(OneIdTwice, TheRepairStoresTheSecondCardUnderTheIdItIsReachedBy)
{
    EXPECT_EQ(repeatedIds(), (Repeated{{storedId, {alphaId, betaId}}}));
    ASSERT_EQ(change(*wallet, [&] { return wallet->repairRepeatedCardIds(); }), RESULT_OK);
    // An empty list means that no id is stored twice any more. The reads that follow show that the
    // ids held by the open wallet did not move.
    EXPECT_EQ(repeatedIds(), Repeated{});
    EXPECT_EQ(cardById(alphaId), L"Alpha: alpha notes");
    EXPECT_EQ(cardById(betaId), L"Beta: beta notes");

    // Each card keeps the id the open wallet gave it: what the views hold stays right.
    reopen();
    const auto listed = listedCards(*wallet);
    EXPECT_EQ(listed, (std::vector<std::pair<std::wstring, uint64_t>>{{L"Alpha", alphaId}, {L"Beta", betaId}}));
    EXPECT_EQ(repeatedIds(), Repeated{});
    EXPECT_EQ(alphaPicture(), picture);
    // Beta now has a stored id of its own, and deleting by it must still leave Alpha alone.
    ASSERT_EQ(change(*wallet, [&] { return wallet->deleteCard(betaId, true, nullptr); }), RESULT_OK);
    EXPECT_EQ(cardById(alphaId), L"Alpha: alpha notes");
}

TEST_F(OneIdTwice, ARepairThatIsNotCommittedLeavesTheTwinsAsTheyWere)
{
    // The transaction is run by hand and not through change, because the work itself succeeds and
    // the error has to be handed to endTransaction. That call then takes the repair back and
    // answers with an error.
    ASSERT_EQ(wallet->beginTransaction(true), RESULT_OK);
    ASSERT_EQ(wallet->repairRepeatedCardIds(), RESULT_OK);
    EXPECT_NE(wallet->endTransaction(DBW_RECORD_NOT_FOUND), RESULT_OK);
    // Checked without reopening, so it is the wallet's state in memory that must have gone back
    // along with the file.
    EXPECT_EQ(repeatedIds(), (Repeated{{storedId, {alphaId, betaId}}}));

    // A later change writes the stored id again.
    ASSERT_EQ(setNotes(betaId, L"after the failed repair"), RESULT_OK);
    reopen();
    ASSERT_NO_FATAL_FAILURE(takeListedIds());
    EXPECT_EQ(repeatedIds(), (Repeated{{storedId, {alphaId, betaId}}}));
    EXPECT_EQ(cardById(betaId), L"Beta: after the failed repair");
}

TEST_F(OneIdTwice, AChangeThatFailsAfterTheTableWasWrittenKeepsEveryCardUnderItsId)
{
    // The deletion is written with the new card; the failure then takes both back.
    ASSERT_EQ(wallet->beginTransaction(true), RESULT_OK);
    ASSERT_EQ(wallet->deleteCard(alphaId, true, nullptr), RESULT_OK);
    DDCardRec gamma;
    ASSERT_EQ(gamma.CreateCard(L"Gamma", bank, 0, ~uint64_t(0)), RESULT_OK);
    ASSERT_EQ(wallet->addCard(gamma, true), RESULT_OK);
    // While Alpha is deleted, Beta is the one record under the stored id. After the failure both
    // records share it again, and each must answer to the id it had before.
    EXPECT_NE(wallet->endTransaction(DBW_RECORD_NOT_FOUND), RESULT_OK);

    EXPECT_EQ(cardById(alphaId), L"Alpha: alpha notes");
    EXPECT_EQ(cardById(betaId), L"Beta: beta notes");
    // The count would be two without the rollback as well, with Beta and Gamma. It is the read of
    // Alpha above that shows the deletion was undone.
    EXPECT_EQ(countOf(*wallet), 2u);
}

TEST_F(OneIdTwice, TheSecondCardAddedBackUnderItsIdIsStoredAsTheFileHadIt)
{
    // As undoing its deletion does.
    DDCardRec beta;
    ASSERT_EQ(wallet->getCard(betaId, beta), RESULT_OK);
    ASSERT_EQ(beta.MakeDynamic(), RESULT_OK);
    ASSERT_EQ(change(*wallet, [&] { return wallet->deleteCard(betaId, true, nullptr); }), RESULT_OK);
    ASSERT_EQ(change(*wallet, [&] { return wallet->addCard(beta, true); }), RESULT_OK);
    // The id is free again after the deletion, so addCard keeps it, unlike an id that is still in
    // use, which it replaces.
    EXPECT_EQ(beta.LongLongFieldValue(DDCardRec::CARD_ID), betaId);
    EXPECT_EQ(cardById(betaId), L"Beta: beta notes");

    reopen();
    ASSERT_NO_FATAL_FAILURE(takeListedIds());
    // The record went back under storedId although the card was handed over with betaId. Stored
    // under betaId it would no longer belong to a group, and this list would be empty.
    EXPECT_EQ(repeatedIds(), (Repeated{{storedId, {alphaId, betaId}}}));
}

TEST_F(OneIdTwice, TheRepairSeparatesTwinsWhateverOrderTheyNowStandIn)
{
    // Alpha deleted and added back (its deletion undone) now stands after Beta.
    DDCardRec alpha;
    ASSERT_EQ(wallet->getCard(alphaId, alpha), RESULT_OK);
    ASSERT_EQ(alpha.MakeDynamic(), RESULT_OK);
    ASSERT_EQ(change(*wallet, [&] { return wallet->deleteCard(alphaId, true, nullptr); }), RESULT_OK);
    ASSERT_EQ(change(*wallet, [&] { return wallet->addCard(alpha, true); }), RESULT_OK);
    // A card added goes to the end of the table, so the group now names Beta first.
    EXPECT_EQ(repeatedIds(), (Repeated{{storedId, {betaId, alphaId}}}));

    // A repair that left the stored id to whichever record stands first would give Beta the id
    // Alpha is reached by. Here Beta must receive betaId although it comes first, and Alpha must
    // keep storedId.
    ASSERT_EQ(change(*wallet, [&] { return wallet->repairRepeatedCardIds(); }), RESULT_OK);
    EXPECT_EQ(repeatedIds(), Repeated{});
    reopen();
    EXPECT_EQ(repeatedIds(), Repeated{});
    EXPECT_EQ(listedCards(*wallet),
              (std::vector<std::pair<std::wstring, uint64_t>>{{L"Beta", betaId}, {L"Alpha", alphaId}}));
    EXPECT_EQ(cardById(alphaId), L"Alpha: alpha notes");
    EXPECT_EQ(cardById(betaId), L"Beta: beta notes");
}

TEST_F(OneIdTwice, DeletingTheFirstLeavesTheSecondUnderItsIdInTheSession)
{
    ASSERT_EQ(change(*wallet, [&] { return wallet->deleteCard(alphaId, true, nullptr); }), RESULT_OK);
    EXPECT_EQ(cardById(betaId), L"Beta: beta notes");
    ASSERT_EQ(setNotes(betaId, L"still Beta"), RESULT_OK);
    EXPECT_EQ(cardById(betaId), L"Beta: still Beta");
    // Beta's record still holds the stored id, which is also alphaId. In this session that id must
    // not lead to Beta, or a view still holding Alpha's id would open the wrong card.
    EXPECT_EQ(cardById(alphaId), L"error " + std::to_wstring(DBW_RECORD_NOT_FOUND));
}

} // namespace
