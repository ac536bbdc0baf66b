/*
 * Treats the proxy as a detached copy of a wallet's security settings: it is filled from a
 * WalletSecurity, edited through its public fields and written back by
 * transferProxyToWalletSecurity. Two tests use a WalletSecurity built on a null pointer, so no
 * wallet file is involved. The write-back test goes through a real file and opens it a second time
 * to see what was kept. The validators are called through function pointers, with no proxy at all.
 */
#include "AppTestSupport.h"

#include "app/WalletSecurityProxy.h"
#include "walletmodel/WalletDatabaseFile.h"
#include "walletmodel/WalletSecurity.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

namespace {

TEST(WalletSecurityProxyTest, ATimeOutThatIsOffOffersTwentyMinutesAndStaysOff)
{
    WalletSecurity security(nullptr);
    security.setTimeoutEnabled(false);
    WalletSecurityProxy proxy(security);
    EXPECT_FALSE(proxy.timeoutEnabled);
    EXPECT_EQ(proxy.inactiveTimeOut, 20u);
    // The edit is made while timeoutEnabled stays false, so the transfer has to drop the 35: the
    // wallet still reads 0 afterwards.
    proxy.inactiveTimeOut = 35;
    proxy.transferProxyToWalletSecurity(security);
    EXPECT_EQ(security.inactiveTimeOut(), 0);
    EXPECT_FALSE(security.timeoutEnabled());
}

// The order shows in what the wallet keeps: the retry count and lock-out are written only once
// the lock is on, and switching the time-out on sets 20 minutes before the proxy's own value.
TEST(WalletSecurityProxyTest, WritesBackInOrderIntoTheWallet)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("proxy.wlt");
    ASSERT_TRUE(makeWallet(path, "pw"));
    {
        // This scope destroys the first wallet object, so the checks below read values that came
        // back from the file.
        WalletDatabaseFile wallet;
        ASSERT_TRUE(wallet.open(path, QString()));
        ASSERT_TRUE(wallet.providePassword("pw"));
        wallet.security()->setTimeoutEnabled(false);
        WalletSecurityProxy proxy(*wallet.security());
        proxy.lockWallet = true;
        proxy.retryCount = 7;
        // 120 lies above the 60 that validateLockDuration allows, yet it is stored unchanged: the
        // transfer does not run the validators.
        proxy.lockDuration = 120;
        proxy.timeoutEnabled = true;
        proxy.inactiveTimeOut = 45;
        proxy.closeKestrinAfterTimeout = true;
        proxy.transferProxyToWalletSecurity(*wallet.security());
        wallet.close();
    }
    WalletDatabaseFile wallet;
    ASSERT_TRUE(wallet.open(path, QString()));
    ASSERT_TRUE(wallet.providePassword("pw"));
    const WalletSecurity& stored = *wallet.security();
    EXPECT_TRUE(stored.lockWallet());
    EXPECT_EQ(stored.retryCount(), 7);
    EXPECT_EQ(stored.lockDuration(), 120);
    EXPECT_EQ(stored.inactiveTimeOut(), 45);
    EXPECT_TRUE(stored.closeKestrinAfterTimeout());
    wallet.close();
}

TEST(WalletSecurityProxyTest, DefaultsAreTheWalletsClassDefaults)
{
    WalletSecurity security(nullptr);
    // Both values differ from the defaults, so the reset has something to undo.
    security.setLockWallet(true);
    security.setInactiveTimeOut(3);
    WalletSecurityProxy proxy(security);
    proxy.setProxyToDefaults();
    EXPECT_FALSE(proxy.lockWallet);
    EXPECT_EQ(proxy.retryCount, 5u);
    EXPECT_EQ(proxy.lockDuration, 30u);
    EXPECT_TRUE(proxy.timeoutEnabled);
    EXPECT_EQ(proxy.inactiveTimeOut, 20u);
    EXPECT_FALSE(proxy.closeKestrinAfterTimeout);
}

TEST(WalletSecurityProxyTest, ValidatorsCoerceIntoTheirRange)
{
    struct Case {
        bool (*validate)(QVariant&);
        QVariant in;
        QVariant out;
    };
    const Case cases[] = {
        {&WalletSecurityProxy::validateRetryCount, 0, 1},
        {&WalletSecurityProxy::validateRetryCount, 25, 10},
        {&WalletSecurityProxy::validateRetryCount, 4, 4},
        {&WalletSecurityProxy::validateLockDuration, 90, 60},
        {&WalletSecurityProxy::validateLockDuration, -3, 1},
        {&WalletSecurityProxy::validateInactiveTimeOut, 61, 60},
        {&WalletSecurityProxy::validateInactiveTimeOut, QVariant(), QVariant()},
    };
    for (const Case& c : cases) {
        QVariant value = c.in;
        // True comes back even for out-of-range input, because the value is corrected in place: 25
        // becomes 10 and -3 becomes 1.
        EXPECT_TRUE(c.validate(value));
        // A null QVariant also converts to 0, so only this comparison tells null from zero.
        EXPECT_EQ(value.isNull(), c.out.isNull());
        EXPECT_EQ(value.toLongLong(), c.out.toLongLong()) << c.in.toLongLong();
    }
}

} // namespace
