#include "walletmodel/WalletError.h"

#include <gtest/gtest.h>

#include <cerrno>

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
