/*
 * Tests the lock-out and time-out settings both as values in memory and as bytes in the wallet
 * file. A typical test opens a file through the facade, changes settings on the object it hands
 * out, lets the facade close, and then reads the raw record with StoredSettings or opens the file
 * again. The facade has to be closed before that raw read. Durations are minutes in the interface
 * but seconds in the record.
 */
#include "WalletFileTestSupport.h"

#include "walletdb/SettingsRecord.h"
#include "walletmodel/WalletDatabaseFile.h"
#include "walletmodel/WalletSecurity.h"

#include <QDateTime>
#include <gtest/gtest.h>

using DBWallet::SettingsRecord;

TEST(WalletSecurity, ANewWalletHasTheDefaults)
{
    WalletFolder folder;
    WalletDatabaseFile wallet;
    EXPECT_EQ(wallet.security(), nullptr) << "none without a wallet";
    ASSERT_TRUE(wallet.open(folder.file("new.wlt"), QString()));
    WalletSecurity* security = wallet.security();
    ASSERT_NE(security, nullptr);
    EXPECT_EQ(security, wallet.security()) << "made once";

    // A new file stores zeros; a fresh object has the class defaults.
    const WalletSecurity defaults(nullptr);
    // These values come from an object made without a wallet, so nothing in a file can influence
    // them.
    EXPECT_FALSE(defaults.lockWallet());
    EXPECT_EQ(defaults.retryCount(), 5);
    EXPECT_EQ(defaults.lockDuration(), 30);
    EXPECT_EQ(defaults.inactiveTimeOut(), 20);
    EXPECT_TRUE(defaults.timeoutEnabled());
    EXPECT_FALSE(defaults.closeKestrinAfterTimeout());
    EXPECT_EQ(defaults.lockTime(), 0);
}

TEST(WalletSecurity, SettersLandAtTheirPlacesInTheSettingsRecord)
{
    WalletFolder folder;
    const QString path = folder.file("security.wlt");
    // Taken before the lock is set, so the stored lock time can be compared with a lower bound and
    // a second passing during the test does no harm.
    const qint64 before = QDateTime::currentSecsSinceEpoch();
    {
        // The inner scope destroys the facade before the file is opened again below.
        WalletDatabaseFile wallet;
        ASSERT_TRUE(wallet.open(path, QString()));
        WalletSecurity* security = wallet.security();
        security->setLockWallet(true);
        security->setRetryCount(7);
        security->setLockDuration(45);
        security->setInactiveTimeOut(12);
        security->setCloseKestrinAfterTimeout(true);
        security->lockWalletNow();
    }
    StoredSettings stored(path);
    const uint16_t flags = stored.get16(SettingsRecord::FLAGS);
    EXPECT_EQ(flags & 0x0004, 0x0004) << "lock after wrong passwords";
    EXPECT_EQ(flags & 0x0008, 0x0008) << "close the application after the time-out";
    EXPECT_EQ(stored.get16(14), 7);
    // Minutes are stored as seconds: 45 becomes 2700 here, and 12 becomes 720 at offset 76.
    EXPECT_EQ(stored.get32(16), 45u * 60);
    EXPECT_EQ(stored.get32(76), 12u * 60);
    // Offset 8 holds the lock time in seconds since the epoch; unlocking later writes it back to
    // 0.
    EXPECT_GE(int64_t(stored.get32(8)), before);

    WalletDatabaseFile reopened;
    ASSERT_TRUE(reopened.open(path, QString()));
    WalletSecurity* security = reopened.security();
    EXPECT_TRUE(security->lockWallet());
    EXPECT_EQ(security->retryCount(), 7);
    EXPECT_EQ(security->lockDuration(), 45);
    EXPECT_EQ(security->inactiveTimeOut(), 12);
    EXPECT_TRUE(security->closeKestrinAfterTimeout());
    EXPECT_TRUE(security->isWalletLocked());
    security->unlockWallet();
    security->setCloseKestrinAfterTimeout(false);
    reopened.close();
    // Read only after the close, and it shows both that the lock time is gone and that the flag
    // bit can be cleared as well as set.
    StoredSettings after(path);
    EXPECT_EQ(after.get32(8), 0u);
    EXPECT_EQ(after.get16(SettingsRecord::FLAGS) & 0x0008, 0);
}

TEST(WalletSecurity, SwitchingTheLockOutOnFillsZerosAndWritesOnce)
{
    WalletFolder folder;
    const QString path = folder.file("once.wlt");
    uint32_t commitsBefore = 0;
    {
        WalletDatabaseFile wallet;
        ASSERT_TRUE(wallet.open(path, QString()));
        WalletSecurity* security = wallet.security();
        ASSERT_FALSE(security->lockWallet());
        // The zeros set here never reach the file, yet the reopened wallet still starts from
        // zeros, because a new file stores them.
        security->setRetryCount(0); // kept in memory only: the lock-out is off
        security->setLockDuration(0);
        wallet.close();
        // The baseline is read after the first close, so the difference below counts only what the
        // reopened wallet writes.
        commitsBefore = StoredSettings(path).commitCount;
        ASSERT_TRUE(wallet.open(path, QString()));
        security = wallet.security();
        // One call changes the flag, the retry count and the duration. The zeros are replaced by 5
        // and 30 before the write, so all three values land in a single commit.
        security->setLockWallet(true);
        EXPECT_EQ(security->retryCount(), 5);
        EXPECT_EQ(security->lockDuration(), 30);
    }
    StoredSettings stored(path);
    EXPECT_EQ(stored.commitCount, commitsBefore + 1);
    EXPECT_EQ(stored.get16(14), 5);
    EXPECT_EQ(stored.get32(16), 30u * 60);
}

TEST(WalletSecurity, TheTimeOutSwitchFollowsTheMinutes)
{
    WalletSecurity security(nullptr);
    // Zero minutes and a switched-off time-out are the same state. Switching on from zero brings
    // back the default of 20, switching off sets the minutes to 0, and any positive number, such
    // as 3, switches it on again.
    security.setInactiveTimeOut(0);
    EXPECT_FALSE(security.timeoutEnabled());
    security.setTimeoutEnabled(true);
    EXPECT_EQ(security.inactiveTimeOut(), 20);
    security.setTimeoutEnabled(false);
    EXPECT_EQ(security.inactiveTimeOut(), 0);
    security.setInactiveTimeOut(3);
    EXPECT_TRUE(security.timeoutEnabled());
}

TEST(WalletSecurity, LockedUpToAndIncludingTheEndOfTheLockOut)
{
    WalletFolder folder;
    WalletDatabaseFile wallet;
    ASSERT_TRUE(wallet.open(folder.file("clock.wlt"), QString()));
    WalletSecurity* security = wallet.security();
    EXPECT_FALSE(security->isWalletLocked());
    security->setLockWallet(true);
    security->setLockDuration(2);
    security->lockWalletNow();
    // The checks pass their own time, counted from the stored lock time, so they do not depend on
    // how fast the test runs.
    const int64_t start = security->lockTime();
    EXPECT_TRUE(security->isWalletLocked(start));
    // Two minutes are 120 seconds: the wallet is still locked at start + 120 and open again at
    // start + 121.
    EXPECT_TRUE(security->isWalletLocked(start + 120));
    EXPECT_FALSE(security->isWalletLocked(start + 121));
}

TEST(WalletSecurity, AChangedLockTimeClearsTheWrongPasswordCount)
{
    WalletFolder folder;
    const QString path = folder.file("count.wlt");
    {
        WalletDatabaseFile setup;
        ASSERT_TRUE(setup.open(path, QString()));
        // The password is set through a separate facade, so the wallet under test opens a file
        // that already has one and can count wrong attempts.
        ASSERT_TRUE(setup.setPassword("right", nullptr));
    }
    WalletDatabaseFile wallet;
    ASSERT_TRUE(wallet.open(path, QString()));
    WalletSecurity* security = wallet.security();
    security->setLockWallet(true);
    EXPECT_FALSE(wallet.providePassword("wrong"));
    EXPECT_FALSE(wallet.providePassword("wrong"));
    // Changing the retry limit also writes settings, which shows that a write by itself does not
    // reset the count of two; only the new lock time does.
    security->setRetryCount(9);
    EXPECT_EQ(wallet.keyFailureCount(), 2) << "other settings keep the count";
    security->lockWalletNow();
    EXPECT_EQ(wallet.keyFailureCount(), 0);
}

TEST(WalletSecurity, WithoutAWalletNothingIsWrittenOrReported)
{
    WalletFolder folder;
    const QString path = folder.file("closed.wlt");
    {
        WalletDatabaseFile setup;
        ASSERT_TRUE(setup.open(path, QString()));
    }
    WalletDatabaseFile wallet;
    RecordingErrorDelegate delegate;
    wallet.setErrorDelegate(&delegate);
    ASSERT_TRUE(wallet.open(path, QString()));
    WalletSecurity* security = wallet.security();
    wallet.close(); // the settings object stays; the wallet is gone
    security->setCloseKestrinAfterTimeout(true);
    EXPECT_TRUE(delegate.reports.empty()) << "without a wallet there is nothing to write";
    // With no wallet open, an update counts as a success, so callers need not check for an open
    // wallet first.
    EXPECT_TRUE(wallet.updateSecurity());
}
