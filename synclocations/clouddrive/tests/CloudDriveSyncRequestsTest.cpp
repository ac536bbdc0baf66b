/*
 * Counts the requests that a repeated sync run of three wallets sends to a fake OneDrive. A first
 * run puts the wallets in the cloud; the request log is then read from the length it had at that
 * point, so only the second run is measured.
 */
#include "base/testing/PrivateHome.h"
#include "base/testing/ScratchFolder.h"
#include "sync/driver/SyncDeviceId.h"
#include "sync/testing/TestWallet.h"
#include "synclocations/clouddrive/CloudWalletView.h"
#include "synclocations/clouddrive/tests/support/CloudDriveRun.h"
#include "synclocations/clouddrive/tests/support/FakeCloudDrive.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace clouddrivetesting;

namespace {

const PrivateHome g_home;

// rfind at position 0 matches only at the start of a line. The index from must not lie past the
// end of lines.
size_t countStartingWith(const std::vector<std::string>& lines, size_t from, const std::string& prefix)
{
    return size_t(std::count_if(lines.begin() + long(from), lines.end(),
                                [&](const std::string& line) { return line.rfind(prefix, 0) == 0; }));
}

TEST(CloudDriveSyncRequests, ThreeWalletsOfOneOneDriveAccountInOneRun)
{
    Sync::setSyncDeviceId(0);
    Sync::CloudWalletView::setNewContainerIterationsForTesting(1000);
    ScratchFolder scratch;
    const std::unique_ptr<FakeCloudDrive> fake = makeFakeOneDrive();
    const std::shared_ptr<CloudDriveTarget> target = fake->makeTarget("refresh-1");
    Computer computer{scratch.file("Home.wlt"), L"Drive"};
    const std::vector<std::wstring> more{scratch.file("Work.wlt"), scratch.file("Spare.wlt")};
    for (const std::wstring& path : {computer.walletPath, more[0], more[1]}) {
        synctesting::TestWallet wallet(path);
        wallet.addCard(L"Card", wallet.addCategory(L"Cards"), L"1");
    }
    ScriptedPrompter prompter;
    prompter.preload(L"Home", L"secret");
    prompter.preload(L"Work", L"secret");
    prompter.preload(L"Spare", L"secret");
    EXPECT_EQ(syncAs(computer, *target->syncLocation(), &prompter, more).state, 0u);

    const size_t from = fake->apiRequests().size();
    const size_t tokensFrom = fake->tokenRequests();
    const RunOutcome outcome = syncAs(computer, *target->syncLocation(), &prompter, more);
    EXPECT_EQ(outcome.state, 0u) << outcome.text();

    const std::vector<std::string> lines = fake->apiRequests();
    EXPECT_EQ(fake->tokenRequests() - tokensFrom, 3u) << "one refresh per link";
    size_t me = 0;
    // The whole line is compared, since a prefix would also count the /me/drive requests.
    for (size_t i = from; i < lines.size(); ++i)
        me += lines[i] == "GET /v1.0/me";
    EXPECT_EQ(me, 3u) << "each access test connects afresh";
    EXPECT_EQ(countStartingWith(lines, from, "GET /v1.0/me/drive/special/approot/children"), 1u);
    EXPECT_EQ(countStartingWith(lines, from, "GET /download/"), 3u);
    const size_t uploads = countStartingWith(lines, from, "PUT /upload/");
    // Only an upper bound: a repeated run may find nothing to send for a wallet.
    EXPECT_LE(uploads, 3u);
    const size_t sessions = countStartingWith(lines, from, "POST /v1.0/me/drive/items/");
    EXPECT_EQ(sessions, uploads);
    // A download asks for the item's download address first.
    const size_t items = countStartingWith(lines, from, "GET /v1.0/me/drive/items/");
    // Every request of the run must be of a kind counted above. With u uploads and i item requests
    // the total is 3 + 1 + 3 + 2u + i, so at most 16.
    EXPECT_EQ(lines.size() - from, me + 1 + 3 + uploads + sessions + items);
    EXPECT_LE(items, 3u);
}

} // namespace
