#include "sync/locations/FolderSyncLocation.h"
#include "base/testing/ScratchFolder.h"
#include "sync/locations/RunTargets.h"
#include "sync/locations/SyncLinkInfo.h"
#include "sync/testing/MemoryWalletView.h"
#include "sync/testing/RecordingLog.h"
#include "sync/views/LocalWalletView.h"

#include <gtest/gtest.h>

using namespace Sync;
using synctesting::MemoryWalletView;
using synctesting::RecordingLog;

namespace {

// Stands for the FTP location kind's view.
class FtpTestWalletView : public MemoryWalletView {
public:
    FtpTestWalletView(const std::wstring& address, const std::wstring& locationName)
        : MemoryWalletView(address.c_str()), locationName(locationName)
    {}
    bool isFtpFolder() override { return true; }
    std::wstring locationName;
};

// A run with test FTP views, and one without.
const FtpViews testFtpViews{[](const std::wstring& address, const std::wstring& name) -> std::unique_ptr<WalletView> {
                                return std::make_unique<FtpTestWalletView>(address, name);
                            },
                            {},
                            {}};
const RunLocations ftpRun{testFtpViews, {}};
const FtpViews noFtpViews;
const RunLocations run{noFtpViews, {}};

} // namespace

TEST(FolderSyncLocation, RemotePathOfAWallet)
{
    struct Case {
        const wchar_t* location;
        const wchar_t* wallet;
        const wchar_t* expected;
    };
    const Case cases[] = {
        {L"ftp://h/dir", L"/x/My: W.wlt", L"ftp://h/dir/My%3A W.wlt"},
        {L"ftp://h/dir/", L"/x/My: W.wlt", L"ftp://h/dir/My%3A W.wlt"},
        {L"FTP://h/dir", L"/x/a@b%c.wlt", L"FTP://h/dir/a%40b%25c.wlt"},
        {L"https://h/d", L"/x/My: W.wlt", L"https://h/d/My%3A W.wlt"},
        {L"/home/u/Sync", L"/x/My: W.wlt", L"/home/u/Sync/My: W.wlt"},
        {L"/home/u/Sync/", L"/x/W.wlt", L"/home/u/Sync/W.wlt"},
        {L"/home/u/ftp:stuff", L"W.wlt", L"/home/u/ftp:stuff/W.wlt"},
        {L"\tftp://h/d", L"/x/a@b.wlt", L"\tftp://h/d/a%40b.wlt"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(folderRemotePath(c.location, c.wallet), c.expected) << c.location;
}

TEST(FolderSyncLocation, FtpAddressesGetTheFtpKindsView)
{
    RecordingLog log;
    for (const wchar_t* location : {L"ftp://h/dir", L"ftp://h/dir/", L"\t\tFTP://h/dir"}) {
        FolderSyncLocation folder(L"Server", location);
        std::unique_ptr<WalletView> view = folder.createWalletView(L"/x/My: W.wlt", nullptr, ftpRun, log);
        auto* ftpView = dynamic_cast<FtpTestWalletView*>(view.get());
        ASSERT_NE(ftpView, nullptr) << location;
        EXPECT_EQ(ftpView->getPath().substr(ftpView->getPath().find(L"//") + 2), L"h/dir/My%3A W.wlt");
        EXPECT_EQ(ftpView->locationName, L"Server");
        EXPECT_TRUE(folder.ownsWalletView(view.get(), L"/x/My: W.wlt"));
        EXPECT_FALSE(folder.ownsWalletView(view.get(), L"/x/Other.wlt"));
    }
}

TEST(FolderSyncLocation, AnFtpFolderWithoutTheFtpKindFailsOnlyItsLink)
{
    RecordingLog log;
    FolderSyncLocation folder(L"Server", L"ftp://h/<dir>");
    SyncLinkInfo link;
    EXPECT_FALSE(folder.isAvailable(L"/x/W.wlt", link, run, log));
    EXPECT_EQ(link.state, kLinkFailed);
    ASSERT_EQ(log.lines.size(), 1u);
    EXPECT_EQ(log.lines[0].kind, kLogError);
    EXPECT_NE(log.lines[0].text.find(L"could not connect to ftp://h/&lt;dir&gt;"), std::wstring::npos);
}

TEST(FolderSyncLocation, LocalFolderViewsOnRealFolders)
{
    ScratchFolder scratch;
    const std::wstring target = scratch.file("Target");
    std::filesystem::create_directories(scratch.path() / "Target");
    RecordingLog log;
    FolderSyncLocation folder(L"My Target", target.c_str());

    std::unique_ptr<WalletView> view = folder.createWalletView(L"/home/u/Home.wlt", nullptr, run, log);
    ASSERT_NE(dynamic_cast<FolderWalletView*>(view.get()), nullptr);
    EXPECT_EQ(view->getPath(), target + L"/Home.wlt");
    EXPECT_EQ(view->getLocationPath(), L"My Target");
    EXPECT_TRUE(folder.ownsWalletView(view.get(), L"/home/u/Home.wlt"));
    EXPECT_FALSE(folder.ownsWalletView(nullptr, L"/home/u/Home.wlt"));

    // Another wallet of the same folder lies in the location but is not owned for Home.
    FolderWalletView other((target + L"/Other.wlt").c_str(), L"My Target");
    EXPECT_FALSE(folder.ownsWalletView(&other, L"/home/u/Home.wlt"));
    EXPECT_TRUE(folder.isWalletViewInLocation(&other));

    // A view of another folder, or of the right path but another kind, is not this location's.
    FolderWalletView elsewhere(scratch.file("Home.wlt").c_str(), L"Else");
    EXPECT_FALSE(folder.ownsWalletView(&elsewhere, L"/home/u/Home.wlt"));
    EXPECT_FALSE(folder.isWalletViewInLocation(&elsewhere));
    LocalWalletView local((target + L"/Home.wlt").c_str(), nullptr);
    EXPECT_FALSE(folder.ownsWalletView(&local, L"/home/u/Home.wlt"));
    EXPECT_FALSE(folder.isWalletViewInLocation(&local));
    MemoryWalletView memory((target + L"/Home.wlt").c_str());
    EXPECT_FALSE(folder.isWalletViewInLocation(&memory));
}

TEST(FolderSyncLocation, AWalletAlreadyInTheFolderIsSkippedForGood)
{
    RecordingLog log;
    FolderSyncLocation folder(L"Here", L"/home/u/<Sync>&");
    SyncLinkInfo link;
    EXPECT_TRUE(folder.isAvailable(L"/home/u/Home.wlt", link, run, log));
    EXPECT_EQ(link.state, kLinkHealthy);

    EXPECT_FALSE(folder.isAvailable(L"/home/u/<Sync>&/Home.wlt", link, run, log));
    EXPECT_EQ(link.state, kLinkSkipped);
    ASSERT_EQ(log.lines.size(), 1u);
    EXPECT_EQ(log.lines[0].kind, kLogError);
    EXPECT_NE(log.lines[0].text.find(L"/home/u/&lt;Sync&gt;&amp;/Home.wlt"), std::wstring::npos);
    EXPECT_EQ(log.count(L"cannot synchronize a wallet with itself"), 1u);
}

TEST(FolderSyncLocation, CloneKeepsKindNameAndLocation)
{
    FolderSyncLocation folder(nullptr, L"/a");
    std::unique_ptr<SyncLocation> copy = folder.clone();
    ASSERT_NE(dynamic_cast<FolderSyncLocation*>(copy.get()), nullptr);
    EXPECT_EQ(copy->getKind(), kLocationFolder);
    EXPECT_EQ(copy->getName(), L"");
    EXPECT_EQ(copy->getLocation(), L"/a");
    copy->setLocation(nullptr);
    EXPECT_EQ(copy->getLocation(), L"");
    EXPECT_EQ(folder.getLocation(), L"/a");
}
