/*
 * Tests the emergency reset card, which holds four keys that unlock a wallet without its password.
 * The fixture writes a wallet with a password and one category; the tests then make the card
 * through the model, which needs the wallet unlocked. To prove that the keys work, a test closes
 * that wallet, reads the stored keys through the engine and opens the file again, locked. The
 * tests also follow the card through a change of password, which gives it new keys, and the last
 * one asks a wallet object that has no file open.
 */
#include "WalletFileTestSupport.h"

#include "base/QtStrings.h"
#include "walletdb/Category.h"
#include "walletdb/DDResetRecord.h"
#include "walletdb/UniqueId.h"
#include "walletdb/Wallet.h"
#include "walletdb/blockfile/DBAccess.h"
#include "walletmodel/CardObject.h"
#include "walletmodel/CategoryObject.h"
#include "walletmodel/WalletDatabaseFile.h"
#include "walletmodel/WalletSecurity.h"

#include <gtest/gtest.h>

namespace {

class EmergencyReset : public ::testing::Test {
protected:
    void SetUp() override
    {
        path = folder.file("reset.wlt");
        DBWallet::Wallet engine;
        bool created = false;
        ASSERT_EQ(engine.openFile(wideCString(path).c_str(), created, DBWallet::DBAccess::MODE_SHARE_READ, 0), 0u);
        ASSERT_EQ(engine.setPassword(L"right"), 0u);
        auto* category = new DBWallet::Category;
        category->setName(L"Bank");
        // The id is chosen here and kept, because the tests build their own CategoryObject and
        // need it to refer to this stored category.
        categoryId = DBWallet::newUniqueId();
        category->setId(categoryId);
        ASSERT_EQ(engine.appendCategory(category), 0u);
        ASSERT_EQ(engine.commit(), 0u);
    }

    // The four keys of the wallet's reset card, read through the engine with the password.
    QStringList storedKeys()
    {
        // A session of its own on the file. The tests call this after the scope of their first
        // wallet has ended and before they open the next.
        DBWallet::Wallet engine;
        bool created = false;
        EXPECT_EQ(engine.openFile(wideCString(path).c_str(), created, DBWallet::DBAccess::MODE_SHARE_READ, 0), 0u);
        EXPECT_EQ(engine.providePassword(L"right"), 0u);
        DBWallet::DDResetRecord record;
        EXPECT_EQ(engine.getEmergencyResetCard(record), 0u);
        QStringList keys;
        // The order of kKeyFieldIds becomes the order of the list, and the tests pass the keys on
        // by that position. The buffer is zeroed for each key, so nothing of the previous one can
        // show through.
        for (uint16_t id : DBWallet::DDResetRecord::kKeyFieldIds) {
            wchar_t key[64] = {};
            record.GetCharField(id, key, 64);
            keys.append(wideToQString(key));
        }
        return keys;
    }

    WalletFolder folder;
    QString path;
    uint64_t categoryId = 0;
};

} // namespace

TEST_F(EmergencyReset, TheNewCardJoinsItsCategorySortedAndIsAnnounced)
{
    WalletDatabaseFile wallet;
    ASSERT_TRUE(wallet.open(path, QString()));
    // A null category does no harm here, since the locked wallet turns the call down.
    EXPECT_EQ(wallet.createEmergencyResetCardWithCategory(nullptr, "today", "", ""), nullptr) << "locked: nothing made";
    ASSERT_TRUE(wallet.providePassword("right"));
    EXPECT_FALSE(wallet.isEmergencyResetAvailable());

    // Only the category's id matches the file. The children with the ids 2, 3 and 4 are objects in
    // memory, there to give the new card neighbours.
    auto category = std::make_shared<CategoryObject>("Bank", categoryId, &wallet);
    category->setChildren({std::make_shared<CardObject>("Zeta", 2, &wallet),
                           std::make_shared<CategoryObject>("Sub", 3, &wallet),
                           std::make_shared<CardObject>("alpha", 4, &wallet)});
    // Sorting puts categories first and then cards without regard to case: Sub, alpha, Zeta. This
    // comes before the card is made, because the new card is expected at its place in a list
    // already in order.
    WalletObject::sortWalletObjects(*category->children());
    std::vector<bool> announced;
    auto token = wallet.addObserver(
        "isEmergencyResetAvailable",
        [&](KeyValueObservable&, const std::string&, const KeyValueChange& change) {
            announced.push_back(change.isPrior);
        },
        true);

    WalletError error;
    const std::shared_ptr<CardObject> card = wallet.createEmergencyResetCardWithCategory(
        category, "12 December 2026", "Safe deposit box", "Keep apart", &error);
    ASSERT_NE(card, nullptr) << error.localizedDescription().toStdString();
    // The last argument of addObserver asks for a call before the change as well, so one change
    // gives two calls: the prior one and then the one after it.
    EXPECT_EQ(announced, (std::vector<bool>{true, false}));
    EXPECT_TRUE(card->isCard());
    EXPECT_EQ(card->parent(), category.get());
    QStringList names;
    for (const auto& child : *category->children())
        names.append(child->name());
    // The card's name is chosen by the wallet, so it is taken from the card; the test fixes only
    // its place between "alpha" and "Zeta".
    EXPECT_EQ(names, (QStringList{"Sub", "alpha", card->name(), "Zeta"}));

    EXPECT_TRUE(wallet.isEmergencyResetAvailable());
    EXPECT_TRUE(wallet.isEmergencyCard(card->objectid()));
    EXPECT_EQ(wallet.getEmergencyKeyPaperLocation(), "Safe deposit box");
    const std::shared_ptr<CardObject> found = wallet.getEmergencyResetCard();
    ASSERT_NE(found, nullptr);
    // Compared with isEqual and not by pointer, so the lookup may return another object for the
    // same card.
    EXPECT_TRUE(found->isEqual(*card));
    EXPECT_EQ(found->name(), card->name());
}

TEST_F(EmergencyReset, TheKeysUnlockAndWrongKeysCountTowardTheLockOut)
{
    {
        WalletDatabaseFile wallet;
        ASSERT_TRUE(wallet.open(path, QString()));
        ASSERT_TRUE(wallet.providePassword("right"));
        auto category = std::make_shared<CategoryObject>("Bank", categoryId, &wallet);
        ASSERT_NE(wallet.createEmergencyResetCardWithCategory(category, "today", QString(), QString()), nullptr);
        // Set on this wallet and relied on by the next one, so the rule has to travel in the file.
        wallet.security()->setLockWallet(true);
    }
    const QStringList keys = storedKeys();
    ASSERT_EQ(keys.size(), 4);

    WalletDatabaseFile wallet;
    ASSERT_TRUE(wallet.open(path, QString()));
    EXPECT_TRUE(wallet.isEmergencyResetAvailable()) << "known while locked";
    EXPECT_TRUE(wallet.getEmergencyKeyPaperLocation().isNull());
    EXPECT_EQ(wallet.getEmergencyResetCard(), nullptr) << "the card itself needs the key";
    for (int attempt = 1; attempt <= 5; ++attempt) {
        EXPECT_FALSE(wallet.maxKeyFailures());
        // The last two keys are swapped: the right keys in the wrong order are a failure too, and
        // each such try adds one to the count. Before the fifth try the count is 4, so the limit
        // is not yet reached.
        EXPECT_FALSE(wallet.emergencyUnlockWithKey0(keys[0], keys[1], keys[3], keys[2]));
    }
    EXPECT_TRUE(wallet.maxKeyFailures()) << "five failures reach the default retry count";
    // The first key is given in capitals, so letter case must not matter. As with a password, the
    // right keys still unlock after the limit is reached and clear the count.
    EXPECT_TRUE(wallet.emergencyUnlockWithKey0(keys[0].toUpper(), keys[1], keys[2], keys[3]));
    EXPECT_EQ(wallet.keyFailureCount(), 0);
    EXPECT_NE(wallet.getEmergencyResetCard(), nullptr);
}

TEST_F(EmergencyReset, ACardMadeWithoutAPasswordStillUnlocksOnceAPasswordIsSet)
{
    // Declared outside the block because the old keys are tried again once that wallet is closed.
    QStringList oldKeys;
    {
        WalletDatabaseFile wallet;
        ASSERT_TRUE(wallet.open(path, QString()));
        ASSERT_TRUE(wallet.providePassword("right"));
        ASSERT_TRUE(wallet.setNoPassword(nullptr));
        EXPECT_EQ(wallet.takeRemadeEmergencyResetCard(), nullptr) << "no card, nothing re-made";
        auto category = std::make_shared<CategoryObject>("Bank", categoryId, &wallet);
        const std::shared_ptr<CardObject> card =
            wallet.createEmergencyResetCardWithCategory(category, "1.1.26", "Desk drawer", QString());
        ASSERT_NE(card, nullptr);
        // Copied before the password is set, since that step replaces the keys.
        oldKeys = QStringList{card->key0(), card->key1(), card->key2(), card->key3()};

        // A password gives the wallet a new key; the card is made again for it, and said so once.
        WalletError error;
        // The password has to be "right" again, because storedKeys() opens the file with it.
        ASSERT_TRUE(wallet.setPassword("right", &error)) << error.localizedDescription().toStdString();
        const std::shared_ptr<CardObject> remade = wallet.takeRemadeEmergencyResetCard();
        ASSERT_NE(remade, nullptr);
        // The card keeps its id and its paper location, while its keys are new.
        EXPECT_EQ(remade->objectid(), card->objectid());
        EXPECT_NE(remade->key0(), oldKeys[0]);
        EXPECT_EQ(remade->paperCopyLocation(), "Desk drawer");
        // The first call handed the card over, so a second one finds nothing.
        EXPECT_EQ(wallet.takeRemadeEmergencyResetCard(), nullptr);
        ASSERT_NE(wallet.getEmergencyResetCard(), nullptr) << "the card answers for the wallet's key";
    }
    const QStringList keys = storedKeys();
    WalletDatabaseFile wallet;
    ASSERT_TRUE(wallet.open(path, QString()));
    // The old keys belong to the wallet's former key and must fail. That one failure does not stop
    // the stored keys from unlocking in the next line.
    EXPECT_FALSE(wallet.emergencyUnlockWithKey0(oldKeys[0], oldKeys[1], oldKeys[2], oldKeys[3]));
    EXPECT_TRUE(wallet.emergencyUnlockWithKey0(keys[0], keys[1], keys[2], keys[3]));
}

TEST(EmergencyResetWithoutWallet, AnswersNothing)
{
    WalletDatabaseFile wallet;
    EXPECT_FALSE(wallet.isEmergencyResetAvailable());
    EXPECT_EQ(wallet.getEmergencyResetCard(), nullptr);
    EXPECT_FALSE(wallet.emergencyUnlockWithKey0("", "", "", ""));
    EXPECT_EQ(wallet.keyFailureCount(), 0) << "no wallet, no attempt";
    RecordingErrorDelegate delegate;
    // Attached only now, so the count of reports covers the isEmergencyCard calls alone. Without a
    // wallet that call answers false and also reports an error.
    wallet.setErrorDelegate(&delegate);
    EXPECT_FALSE(wallet.isEmergencyCard(42));
    ASSERT_EQ(delegate.reports.size(), 1u);
    EXPECT_EQ(delegate.reports[0].error.code(), 15);
    // The flag silences the report but not the answer: the call still returns false, and the count
    // stays at 1.
    wallet.setJustDeletedIt(true);
    EXPECT_FALSE(wallet.isEmergencyCard(42));
    EXPECT_EQ(delegate.reports.size(), 1u) << "quiet while deleted objects leave the tree";
}
