// A wallet whose file stores two cards under one id, as a damaged file or another program may hold
// them: the model holds each as an object of its own, every change reaches the card it was made
// on, and the check finds the shared id and repairs it.
#include "ModelTestSupport.h"

#include "walletdb/blockfile/ResultCodes.h"
#include "walletdb/testing/StoredCardIds.h"
#include "walletmodel/CardObject.h"
#include "walletmodel/CategoryObject.h"

#include <gtest/gtest.h>

namespace {

// The file goes through three hands in a fixed order: the engine writes two ordinary cards, a
// helper then changes the stored id, and the model opens the result last. Tests work on the
// objects in alpha and beta, and call reloaded() when they want the file's answer and not that of
// the objects in memory.
class SharedCardIdTest : public ::testing::Test {
protected:
    // "Alpha" and then "Beta" of the category "Bank", stored under Alpha's id.
    void SetUp() override
    {
        {
            EngineWallet engine(path);
            const uint64_t bank = engine.addCategory(L"Bank");
            storedId = engine.addCard(L"Alpha", bank, 0, [](DBWallet::DDCardRec& card) {
                EXPECT_EQ(card.SetCharField(DBWallet::DDCardRec::NOTES, L"alpha notes"), 0u);
            });
            const uint64_t beta = engine.addCard(L"Beta", bank, 0, [](DBWallet::DDCardRec& card) {
                EXPECT_EQ(card.SetCharField(DBWallet::DDCardRec::NOTES, L"beta notes"), 0u);
            });
            // The helper below works on the file by its path, so the engine closes its wallet
            // first. The new id goes in behind the engine's back, after both cards were added
            // under ids of their own.
            engine.close();
            ASSERT_EQ(walletdbtesting::storeUnderIdOf(path.toStdWString(), beta, storedId), 0u);
        }
        // An ASSERT inside load() returns from load() alone. The wrapper passes the fatal failure
        // on to SetUp, and googletest then skips the test body, so a test never starts with null
        // cards.
        ASSERT_NO_FATAL_FAILURE(load());
    }

    // Opens the file afresh and takes the two cards' objects from the tree.
    void load()
    {
        alpha = beta = nullptr;
        // The old wallet is closed before the next one is built. With the assignment alone, the
        // new OpenWallet would open the path while the old one still held it.
        open.reset();
        open = std::make_unique<OpenWallet>(path);
        ASSERT_TRUE(open->file.loadCategories());
        const WalletObjectList categories = open->file.categories();
        ASSERT_EQ(categories.size(), 1);
        // The child named "Alpha" goes to alpha and a child of another name to beta. A child that
        // is no card leaves a null pointer, which the ASSERT below catches.
        for (const auto& child : *categories.first()->children())
            (child->name() == "Alpha" ? alpha : beta) = std::dynamic_pointer_cast<CardObject>(child);
        ASSERT_TRUE(alpha && beta);
    }

    std::shared_ptr<CardObject> reloaded(const QString& name)
    {
        // Both members are replaced, so a later look at the other card reads the file too.
        load();
        return name == "Alpha" ? alpha : beta;
    }

    IntegrityResults check()
    {
        IntegrityResults results;
        WalletError error(0);
        // True means that the check could run, not that the wallet is sound: with the shared id it
        // still returns true, and the verdict is the "Valid" entry.
        EXPECT_TRUE(open->file.checkIntegrity(&results, &error)) << error.localizedDescription().toStdString();
        return results;
    }

    static QVariant entry(const IntegrityResults& results, const QString& key)
    {
        for (const auto& [name, value] : results)
            if (name == key)
                return value;
        return {};
    }

    // Declaration order matters: path is built from folder, and destruction runs backwards, so the
    // cards go first, then the open wallet, then the folder.
    WalletFolder folder;
    QString path = folder.file("shared-id.wlt");
    uint64_t storedId = 0;
    std::unique_ptr<OpenWallet> open;
    std::shared_ptr<CardObject> alpha;
    std::shared_ptr<CardObject> beta;
};

TEST_F(SharedCardIdTest, EachRowIsAnObjectOfItsOwn)
{
    EXPECT_EQ(alpha->objectid(), storedId);
    // The first row keeps the stored id and the second gets another one, under which objectWithID
    // finds it.
    EXPECT_NE(beta->objectid(), alpha->objectid());
    EXPECT_EQ(open->file.objectWithID(beta->objectid()), beta);
    EXPECT_EQ(alpha->notes(), "alpha notes");
    EXPECT_EQ(beta->notes(), "beta notes");
}

TEST_F(SharedCardIdTest, DeletingTheSecondCardLeavesTheFirst)
{
    WalletError error(0);
    ASSERT_TRUE(open->file.deleteCard(*beta, true, &error)) << error.localizedDescription().toStdString();
    EXPECT_EQ(alpha->notes(), "alpha notes");

    // The model lets go of the file so that the engine reads what was really stored.
    open.reset();
    {
        EngineWallet engine(path);
        // Either card would satisfy a lookup by the shared id, so the name is read as well to
        // prove that the survivor is Alpha.
        EXPECT_TRUE(engine.cardExists(storedId));
        DBWallet::DDCardRec card;
        engine.readCard(storedId, card);
        wchar_t name[16] = {};
        card.GetCharField(DBWallet::DDCardRec::NAME, name, 16);
        EXPECT_STREQ(name, L"Alpha");
    }
}

TEST_F(SharedCardIdTest, NotesTypedIntoTheSecondCardStayWithIt)
{
    beta->setNotes("typed into Beta");
    EXPECT_EQ(alpha->notes(), "alpha notes");
    EXPECT_EQ(reloaded("Beta")->notes(), "typed into Beta");
    EXPECT_EQ(alpha->notes(), "alpha notes");
}

TEST_F(SharedCardIdTest, TheCheckReportsTheSharedIdAndItsRepairKeepsBothCards)
{
    IntegrityResults results = check();
    EXPECT_EQ(results.last().first, "RepeatedCardIds");
    // One id held by two cards counts as 1, and cardsSharingAnId gives one group with both names.
    EXPECT_EQ(entry(results, "RepeatedCardIds").toInt(), 1);
    EXPECT_EQ(entry(results, "Valid"), QVariant(false));
    EXPECT_EQ(open->file.cardsSharingAnId(), (QList<QStringList>{{"Alpha", "Beta"}}));

    // Taken before the repair, to show after the reload that the repair stored the card under the
    // id its object already had.
    const uint64_t betaId = beta->objectid();
    WalletError error(0);
    ASSERT_TRUE(open->file.repairRepeatedCardIds(&error)) << error.localizedDescription().toStdString();
    results = check();
    EXPECT_EQ(entry(results, "RepeatedCardIds").toInt(), 0);
    EXPECT_EQ(entry(results, "Valid"), QVariant(true));
    EXPECT_EQ(open->file.cardsSharingAnId(), QList<QStringList>());
    // The object from before the repair is still in use here, and its change must reach the row
    // under its new id.
    beta->setNotes("after the repair");

    EXPECT_EQ(reloaded("Beta")->objectid(), betaId) << "the object's id is the one the file now stores";
    EXPECT_EQ(beta->notes(), "after the repair");
    EXPECT_EQ(alpha->objectid(), storedId);
    EXPECT_EQ(alpha->notes(), "alpha notes");
}

} // namespace
