#include "walletmodel/WalletError.h"
#include "walletdb/ErrorTextTable.h"
#include "walletmodel/WalletDatabaseFile.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>

TEST(WalletError, CarriesTheEngineCodeAndItsText)
{
    const WalletError wrongPassword = WalletError::errorWithCode(49);
    EXPECT_EQ(wrongPassword.domain(), "com.zoverivir.DBWallet.ErrorDomain");
    EXPECT_EQ(wrongPassword.code(), 49);
    EXPECT_EQ(wrongPassword.localizedDescription(), "The password is incorrect.");
    EXPECT_EQ(wrongPassword.userInfo().size(), 1);
}

TEST(WalletError, NegatedSystemErrorsStayNegativeAndUseTheSystemsMessage)
{
    const WalletError missing = WalletError::errorWithCode(0u - ENOENT);
    EXPECT_EQ(missing.code(), -ENOENT);
    EXPECT_EQ(missing.localizedDescription(), "No such file or directory");

    // A number the system has no message for falls back to the engine's general text.
    const WalletError unknown = WalletError::errorWithCode(0u - 99999);
    EXPECT_TRUE(unknown.localizedDescription().contains("99999")) << unknown.localizedDescription().toStdString();
    EXPECT_FALSE(unknown.localizedDescription().contains("-99999"));
}

// The facade registers the engine's four text tables when first made, before any look-up: in a
// fresh process the wallet table is then at the head of the chain, the section streams' next.
TEST(WalletErrorDeathTest, TheFirstFacadeRegistersTheEnginesTextTablesInOrder)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            {
                WalletDatabaseFile facade;
            }
            DBWallet::ErrorTextTable* streams = DBWallet::registerWalletErrorTexts();
            const bool inOrder = streams && streams->count == 3 && streams->next && streams->next->count == 25 &&
                                 streams->next->next && streams->next->next->count == 38 && !streams->next->next->next;
            std::exit(inOrder ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
}
