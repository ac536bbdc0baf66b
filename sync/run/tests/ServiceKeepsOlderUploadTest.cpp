// Three computers, each with its own replica of a file-sync service's folder. Two upload apart from
// the same copy and the service keeps one, so the other computer's next run meets an upload older
// than its own: a card only one computer edited, twice, is kept once with its last value; a card
// one computer deleted stays deleted; a card a computer added and deleted never comes back; and no
// run says a card was changed on both sides, or that a file was put back from a backup.
#include "SyncComputers.h"

#include "sync/testing/WalletContent.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// Named apart: the test programs compile several sources as one.
namespace servicekeepsolderupload {

using runtest::Computer;

class ServiceKeepsOlderUpload : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override
    {
        runtest::makeStartingWallet(a.home);
        ASSERT_NO_FATAL_FAILURE(runtest::share(a, {&b, &c}));
    }

    // The computer syncs and the service brings its upload to every other replica.
    void syncAndSpread(Computer& computer)
    {
        EXPECT_NE(computer.sync(), SyncResult::Failed) << runtest::newestRun().toStdString();
        expectNoUntrueLine(computer.folder);
        for (Computer* other : {&a, &b, &c})
            if (other != &computer)
                runtest::carry(computer, *other);
    }

    // Only one computer changed each card: no run may tell of a change on both sides, nor of a file
    // put back, as nothing was.
    void expectNoUntrueLine(const QString& replica)
    {
        const QString log = runtest::newestRun();
        for (const wchar_t* key :
             {L"IDS_SYNCLOG_CARDCHANGEDONBOTHSIDES", L"IDS_SYNCLOG_CARDCHANGEDONBOTHSIDESKEPTAS",
              L"IDS_SYNCLOG_LOCALNOTDESCENDED", L"IDS_SYNCLOG_BASEOLDERTHANSIDES", L"IDS_SYNCLOG_DESCENTNOTRECORDED"})
            EXPECT_FALSE(runtest::logTells(log, key))
                << replica.toStdString() << ": " << QString::fromWCharArray(key).toStdString() << "\n"
                << log.toStdString();
    }

    ScratchFolder scratch;
    Computer a{scratch.path(), "A"}, b{scratch.path(), "B"}, c{scratch.path(), "C"};
};

// B edits Visa and its upload reaches everyone. A adds Quince, then deletes it, and edits Amex; C
// deletes Library; both upload from B's copy and the service keeps one (the parameter: A's). B,
// whose replica then holds that one, edits Visa again. Each computer syncs in turn till all agree.
TEST_P(ServiceKeepsOlderUpload, KeepsEachOneSidedChangeOnce)
{
    ASSERT_NO_FATAL_FAILURE(runtest::edit(b.home, L"Visa", L"B once"));
    ASSERT_NO_FATAL_FAILURE(syncAndSpread(b));
    for (Computer* computer : {&a, &c})
        ASSERT_NO_FATAL_FAILURE(syncAndSpread(*computer));

    ASSERT_NO_FATAL_FAILURE(runtest::addCard(a.home, L"Quince"));
    ASSERT_EQ(a.sync(), SyncResult::Succeeded);
    ASSERT_NO_FATAL_FAILURE(runtest::deleteCard(a.home, L"Quince"));
    ASSERT_NO_FATAL_FAILURE(runtest::edit(a.home, L"Amex", L"A"));
    ASSERT_EQ(a.sync(), SyncResult::Succeeded);
    ASSERT_NO_FATAL_FAILURE(runtest::deleteCard(c.home, L"Library"));
    ASSERT_EQ(c.sync(), SyncResult::Succeeded);
    // The service meets both uploads and keeps one on every replica.
    Computer& kept = GetParam() ? a : c;
    for (Computer* other : {&a, &b, &c})
        if (other != &kept)
            runtest::carry(kept, *other);

    ASSERT_NO_FATAL_FAILURE(runtest::edit(b.home, L"Visa", L"B twice"));
    for (int round = 0; round < 2; ++round)
        for (Computer* computer : {&b, &c, &a})
            ASSERT_NO_FATAL_FAILURE(syncAndSpread(*computer));
    for (const auto& [where, path] : std::vector<std::pair<const char*, std::wstring>>{
             {"on A", a.home}, {"on B", b.home}, {"on C", c.home}, {"A's replica", a.copy}})
        runtest::expectExactly(path, {{L"Visa", L"B twice"}, {L"Amex", L"A"}, {L"Gym", L"first"}}, where);
}

INSTANTIATE_TEST_SUITE_P(Service, ServiceKeepsOlderUpload, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? "KeepsAsUpload" : "KeepsCsUpload";
                         });

} // namespace servicekeepsolderupload
