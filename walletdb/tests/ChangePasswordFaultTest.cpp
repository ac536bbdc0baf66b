// A password change is one transaction: a write or flush that fails at any point of it leaves a
// wallet that opens with the old password and reads every card, and the open wallet keeps working
// under the old key. A process that dies at any point leaves one of the two passwords in force.
#include "WalletTestSupport.h"

#include "base/posix/PosixPlatform.h"
#include "base/testing/MemoryPlatform.h"
#include "walletdb/blockfile/ResultCodes.h"

#include <gtest/gtest.h>

#include <random>

using namespace DBWallet;
using namespace wallettest;
using kestrintesting::FaultPlan;

namespace {

const wchar_t* const kPath = L"/wallets/faults.wlt";

// The Linux platform with the wallet in a memory file whose writes can be made to fail.
class FaultPlatform : public platformlibposix::PosixPlatform {
public:
    cpplib::TCRefPtr<cpplib::FileSystem> getFileSystem() override { return m_files.get(); }
    cpplib::TCRefPtr<cpplib::ThreadSystem> getThreadSystem() override { return m_threads; }

    kestrintesting::MemoryFileSystem& files() { return *m_files; }

private:
    cpplib::TCRefPtr<kestrintesting::MemoryFileSystem> m_files{new kestrintesting::MemoryFileSystem};
    cpplib::TCRefPtr<cpplib::ThreadSystem> m_threads{new kestrintesting::TestThreadSystem};
};

struct Cards {
    uint64_t bank = 0;
    uint64_t web = 0;
};

class ChangePasswordFaults : public ::testing::TestWithParam<uint32_t> {
protected:
    uint32_t version() const { return GetParam(); }

    Database open(uint32_t& code) { return openWallet(kPath, code, version(), 0, &platform); }

    // A wallet with a password and three cards, one with a picture.
    void SetUp() override
    {
        uint32_t code = 0;
        Database db = open(code);
        ASSERT_EQ(code, 0u);
        cards.bank = addCategory(*db, L"Bank");
        cards.web = addCategory(*db, L"Web");
        ASSERT_EQ(addCard(*db, cards.bank, L"Visa", L"4111"), 0u);
        ASSERT_EQ(addCard(*db, cards.bank, L"Savings", L"2468", &picture), 0u);
        ASSERT_EQ(addCard(*db, cards.web, L"Mail", L"hunter2"), 0u);
        ASSERT_EQ(db->setPassword(L"old"), 0u);
        db.reset();
        original = platform.files().content(kPath);
    }

    void expectReadable(WalletDatabase& db, const std::string& where)
    {
        uint32_t code = 0;
        EXPECT_EQ(cardSecret(db, cards.bank, L"Visa", code), L"4111") << where;
        EXPECT_EQ(cardSecret(db, cards.bank, L"Savings", code), L"2468") << where;
        EXPECT_EQ(cardSecret(db, cards.web, L"Mail", code), L"hunter2") << where;
        EXPECT_EQ(cardPicture(db, cards.bank, L"Savings", code), picture) << where;
    }

    // Opens the wallet as the disk holds it and unlocks it with the password.
    void expectOpensWith(const wchar_t* password, const std::string& where)
    {
        uint32_t code = 0;
        Database db = open(code);
        ASSERT_EQ(code, 0u) << where;
        ASSERT_EQ(db->providePassword(password), 0u) << where;
        expectReadable(*db, where);
    }

    // The writes and flushes a whole password change makes.
    void countChange(int& writes, int& flushes)
    {
        platform.files().setContent(kPath, original);
        uint32_t code = 0;
        Database db = open(code);
        ASSERT_EQ(db->providePassword(L"old"), 0u);
        const FaultPlan before = platform.files().file(kPath)->faults;
        ASSERT_EQ(change(*db), 0u);
        writes = platform.files().file(kPath)->faults.writes - before.writes;
        flushes = platform.files().file(kPath)->faults.flushes - before.flushes;
    }

    // Runs the change with the fault planned relative to the writes made before it.
    uint32_t changeWith(FaultPlan plan, Database& db)
    {
        platform.files().setContent(kPath, original);
        uint32_t code = 0;
        db = open(code);
        EXPECT_EQ(db->providePassword(L"old"), 0u);
        auto file = platform.files().file(kPath);
        plan.writeAt += plan.writeAt ? file->faults.writes : 0;
        plan.flushFailAt += plan.flushFailAt ? file->faults.flushes : 0;
        plan.flushCrashAt += plan.flushCrashAt ? file->faults.flushes : 0;
        plan.writes = file->faults.writes;
        plan.flushes = file->faults.flushes;
        file->faults = plan;
        return change(*db);
    }

    // Every write or flush of the change that fails makes it fail, and the old password stays.
    void expectEveryFailedWriteOrFlushKeepsTheOldPassword()
    {
        int writes = 0, flushes = 0;
        countChange(writes, flushes);
        ASSERT_GT(writes, 0);
        std::vector<FaultPlan> plans;
        for (int n = 1; n <= writes; ++n)
            for (FaultPlan::Write kind : {FaultPlan::Write::Fail, FaultPlan::Write::FailThenDead})
                plans.push_back(FaultPlan{.write = kind, .writeAt = n});
        for (int n = 1; n <= flushes; ++n)
            plans.push_back(FaultPlan{.flushFailAt = n});

        for (const FaultPlan& plan : plans) {
            const std::string where = "write " + std::to_string(plan.writeAt) + " kind " +
                                      std::to_string(int(plan.write)) + " flush " + std::to_string(plan.flushFailAt);
            Database db;
            EXPECT_NE(changeWith(plan, db), 0u) << where;
            platform.files().file(kPath)->faults = FaultPlan{};
            // The open wallet is still the old one.
            EXPECT_STREQ(db->getPassword(), L"old") << where;
            expectReadable(*db, where);
            db.reset();
            expectOpensWith(L"old", where);
        }
    }

    // The password change the tests make.
    uint32_t (*change)(WalletDatabase&) = [](WalletDatabase& db) { return db.setPassword(L"new"); };

    FaultPlatform platform;
    Cards cards;
    std::vector<uint8_t> picture = std::vector<uint8_t>(3000, 0x5A);
    std::vector<uint8_t> original;
};

} // namespace

TEST_P(ChangePasswordFaults, AFailedWriteOrFlushKeepsTheOldPassword)
{
    expectEveryFailedWriteOrFlushKeepsTheOldPassword();
}

// Removing the password also clears its hint, in the same transaction.
TEST_P(ChangePasswordFaults, AFailedWriteOrFlushWhileRemovingThePasswordKeepsIt)
{
    change = [](WalletDatabase& db) { return db.setNoPassword(); };
    expectEveryFailedWriteOrFlushKeepsTheOldPassword();
}

TEST_P(ChangePasswordFaults, ADeathAtAnyPointLeavesOnePasswordThatOpensEverything)
{
    int writes = 0, flushes = 0;
    countChange(writes, flushes);
    std::mt19937 random(7);
    for (int n = 1; n <= writes + flushes; ++n) {
        FaultPlan plan;
        if (n <= writes) {
            plan.write = FaultPlan::Write::Crash;
            plan.writeAt = n;
        } else {
            plan.flushCrashAt = n - writes;
        }
        const std::string where = "death at step " + std::to_string(n);
        Database db;
        changeWith(plan, db);
        const std::vector<uint8_t> disk = platform.files().file(kPath)->afterCrash(random);
        db.reset();
        platform.files().setContent(kPath, disk);
        uint32_t code = 0;
        Database reopened = open(code);
        ASSERT_EQ(code, 0u) << where;
        const uint32_t withOld = reopened->providePassword(L"old");
        if (withOld != 0) {
            ASSERT_EQ(reopened->providePassword(L"new"), 0u) << where;
        }
        expectReadable(*reopened, where);
    }
}

INSTANTIATE_TEST_SUITE_P(, ChangePasswordFaults, ::testing::Values(12u, 13u),
                         [](const ::testing::TestParamInfo<uint32_t>& info) {
                             return "Format" + std::to_string(info.param);
                         });
