/*
 * Exercises the two checks of an open wallet: one walks the file and gives an ordered list of
 * named results, the other looks at the cards and gives one map for each broken card. The wallets
 * are written through the engine, which also accepts cards that the card check then rejects.
 * Engine and model take turns on the same path, each in a scope that ends before the other opens
 * the file. In both checks a fault found is a result, while a failed call means that the check
 * could not run, as when no wallet is open.
 */
#include "ModelTestSupport.h"

#include "walletdb/DDCardRec.h"
#include "walletdb/blockfile/ResultCodes.h"

#include <QFileInfo>

#include <gtest/gtest.h>

namespace {

using DBWallet::DDCardRec;

// The same id writes the misplaced field and is expected back as "InvalidField".
constexpr uint16_t kFontSize = 0x0019;

TEST(WalletChecks, IntegrityOfASoundWalletInTheWalksOrder)
{
    WalletFolder folder;
    const QString path = folder.file("sound.wlt");
    {
        EngineWallet engine(path);
        const uint64_t cards = engine.addCategory(L"Cards");
        for (const wchar_t* name : {L"Visa", L"Bank", L"Mail"})
            engine.addCard(name, cards, 17);
    }
    OpenWallet open(path);
    IntegrityResults results;
    WalletError error(0);
    ASSERT_TRUE(open.file.checkIntegrity(&results, &error)) << error.localizedDescription().toStdString();
    QStringList keys;
    for (const auto& [key, value] : results)
        keys << key;
    // The order is tested as well as the names, because the checks below pick entries by position:
    // 0 is "Valid", 5 is "NumFileBlks", 8 is "NumSxn0InvalidBlks".
    EXPECT_EQ(keys, (QStringList{"Valid", "Truncated", "RootPresent", "Sxn0Present", "NumDataBlks", "NumFileBlks",
                                 "NumTotalBlks", "NumWasteBlks", "NumSxn0InvalidBlks", "NumOverUsed", "NumTruncated",
                                 "NumInvalidBlks", "NumLostBlks", "NumAtRiskBlks", "RepeatedCardIds"}));
    EXPECT_EQ(results[0].second, QVariant(true));
    EXPECT_EQ(results[1].second, QVariant(false));
    EXPECT_EQ(results[2].second, QVariant(true));
    EXPECT_EQ(results[3].second, QVariant(true));
    // Blocks are 512 bytes long, so a file of 10240 bytes must report 20.
    EXPECT_EQ(results[5].second.toLongLong(), QFileInfo(path).size() / 512);
    // The entries from 8 to the last, 14, count faults and must be 0 here. Those at 4, 6 and 7 are
    // sizes that depend on the layout, so their values are not compared.
    for (int i = 8; i < results.size(); ++i)
        EXPECT_EQ(results[i].second.toInt(), 0) << keys[i].toStdString();

    // The result is an optional: an empty list means that no card is broken, and a failed check,
    // which holds no list, would not compare equal to it.
    EXPECT_EQ(open.file.validateCards(&error), QList<QVariantMap>());
}

TEST(WalletChecks, BrokenCardsAreListedOneByOne)
{
    WalletFolder folder;
    const QString path = folder.file("broken.wlt");
    uint64_t cardsId = 0, brokenId = 0, lostId = 0;
    {
        EngineWallet engine(path);
        cardsId = engine.addCategory(L"Cards");
        engine.addCard(L"Visa", cardsId, 17);
        // A font size belongs to free-form cards only.
        brokenId = engine.addCard(L"Bank", cardsId, 17,
                                  [](DDCardRec& card) { EXPECT_EQ(card.PutShortField(kFontSize, 12), 0u); });
    }
    {
        OpenWallet open(path);
        WalletError error(0);
        const std::optional<QList<QVariantMap>> invalid = open.file.validateCards(&error);
        ASSERT_TRUE(invalid) << error.localizedDescription().toStdString();
        // Visa has the same type and category as Bank but no font size, so it must not be listed.
        ASSERT_EQ(invalid->size(), 1);
        const QVariantMap& entry = invalid->first();
        EXPECT_EQ(entry.value("CardId").toULongLong(), brokenId);
        EXPECT_EQ(entry.value("CardName").toString(), "Bank");
        EXPECT_EQ(entry.value("CategoryId").toULongLong(), cardsId);
        EXPECT_EQ(entry.value("CategoryName").toString(), "Cards");
        // The map carries the readable text of the error, not its code.
        EXPECT_EQ(entry.value("CardError").toString(),
                  WalletError::descriptionForCode(DBWallet::DCR_FONTSIZE_INVALID_FOR_CARD_TYPE));
        EXPECT_EQ(entry.value("InvalidField").toUInt(), kFontSize);
    }
    // No category was created under this id, and the engine stores the card all the same.
    constexpr uint64_t kNoCategory = 0x7777;
    {
        EngineWallet engine(path);
        lostId = engine.addCard(L"Lost", kNoCategory, 17);
    }
    OpenWallet open(path);
    const std::optional<QList<QVariantMap>> invalid = open.file.validateCards();
    ASSERT_TRUE(invalid);
    // Bank is still broken from the first part, so the list grows from 1 to 2 and Lost comes
    // second.
    ASSERT_EQ(invalid->size(), 2);
    const QVariantMap& lost = invalid->at(1);
    EXPECT_EQ(lost.value("CardId").toULongLong(), lostId);
    EXPECT_EQ(lost.value("CategoryId").toULongLong(), kNoCategory);
    EXPECT_FALSE(lost.contains("CategoryName")) << "a category that cannot be read has no name";
    EXPECT_FALSE(lost.contains("InvalidField")) << "no field is named when none is at fault";
    EXPECT_FALSE(lost.value("CardError").toString().isEmpty());
}

TEST(WalletChecks, WithoutAWalletBothChecksFailWithCode15)
{
    WalletDatabaseFile file;
    IntegrityResults results;
    WalletError error(0);
    EXPECT_FALSE(file.checkIntegrity(&results, &error));
    EXPECT_EQ(error.code(), DBWallet::DBA_DATABASE_NOT_OPEN);
    EXPECT_TRUE(results.isEmpty());
    // Cleared so that the code checked below must come from validateCards and not from the call
    // before.
    error = WalletError(0);
    EXPECT_FALSE(file.validateCards(&error));
    EXPECT_EQ(error.code(), DBWallet::DBA_DATABASE_NOT_OPEN);
}

} // namespace
