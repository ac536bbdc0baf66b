/*
 * Checks the reset address that PasswordReset handles from both ends: how an address is recognised
 * and split into values, and how the one built from a card unlocks the wallet the card was made
 * in. The second test goes the whole round, from a wallet file with a password through the card's
 * four keys to an address that opens the same file again. Each wallet object there is closed
 * before the next one opens the file.
 */
#include "AppTestSupport.h"

#include "app/PasswordReset.h"
#include "walletmodel/CardObject.h"
#include "walletmodel/WalletDatabaseFile.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

namespace {

TEST(PasswordResetTest, TheResetUrlIsReadByItsSchemePathAndQuery)
{
    const PasswordReset& reset = PasswordReset::sharedResetMgr();
    struct Case {
        const char* url;
        bool valid;
    };
    // Scheme and path both count. The slash before the query is optional and one key is enough,
    // but a further path part without a query is refused.
    for (const Case& c : {Case{"kestrin:/resetpassword/?key0=a&key1=b&key2=c&key3=d", true},
                          Case{"kestrin:/resetpassword?key0=a", true}, Case{"kestrin:/other/?key0=a", false},
                          Case{"http:/resetpassword/?key0=a", false}, Case{"kestrin:/resetpassword/x", false}})
        EXPECT_EQ(reset.isValidResetUrl(QUrl(c.url)), c.valid) << c.url;

    const QHash<QString, QString> values =
        reset.queryValuesForURL(QUrl("kestrin:/resetpassword/?key0=a&key1=b&key2=c&key3=d"));
    EXPECT_EQ(values.value("key0"), "a");
    EXPECT_EQ(values.value("key1"), "b");
    EXPECT_EQ(values.value("key2"), "c");
    EXPECT_EQ(values.value("key3"), "d");

    // A name without "=" is kept with an empty value, and of two values for key0 the later one
    // wins.
    const QHash<QString, QString> odd = reset.queryValuesForURL(QUrl("kestrin:/resetpassword/?flag&key0=1&key0=2"));
    EXPECT_TRUE(odd.contains("flag"));
    EXPECT_EQ(odd.value("flag"), "");
    EXPECT_EQ(odd.value("key0"), "2");
}

TEST(PasswordResetTest, TheCardsUrlUnlocksItsWallet)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("reset.wlt");
    uint64_t categoryId = 0;
    ASSERT_TRUE(makeWallet(path, "forgotten", {},
                           [&](WalletDatabaseFile& wallet) { categoryId = addCategory(wallet, "Keys"); }));
    QString url;
    {
        WalletDatabaseFile wallet;
        ASSERT_TRUE(wallet.open(path, QString()));
        ASSERT_TRUE(wallet.providePassword("forgotten"));
        ASSERT_TRUE(wallet.loadCategories());
        const std::shared_ptr<CardObject> card =
            wallet.createEmergencyResetCardWithCategory(wallet.categoryWithID(categoryId), "1/2/26", "desk", "use it");
        ASSERT_TRUE(card);
        url = PasswordReset::sharedResetMgr().urlForPasswordResetWithCard(*card);
        EXPECT_EQ(url, QString("kestrin:/resetpassword/?key0=%1&key1=%2&key2=%3&key3=%4")
                           .arg(card->key0(), card->key1(), card->key2(), card->key3()));
        wallet.close();
    }
    WalletDatabaseFile wallet;
    ASSERT_TRUE(wallet.open(path, QString()));
    // The refused address is tried first, while the wallet is still locked.
    EXPECT_FALSE(PasswordReset::sharedResetMgr().unlockWallet(wallet, QUrl(QString(url).replace("kestrin:", "http:"))));
    EXPECT_TRUE(PasswordReset::sharedResetMgr().unlockWallet(wallet, QUrl(url)));
    wallet.close();
}

} // namespace
