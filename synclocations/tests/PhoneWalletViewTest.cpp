/*
 * Tests how a wallet view finds its phone, checks the app's version and reports failures. A view
 * looks for the device by service id among announced and stored devices and can ask the user for
 * an address. Its first call to exists() or canCreate() sets off that search, and lastError() and
 * getUrl() are read afterwards. PhoneRun holds the browser, set-up and targets that the views of
 * one test share, so an outcome can carry over from one view to the next.
 */
#include "PhoneApp.h"
#include "PhoneRunSupport.h"
#include "PhoneSyncSupport.h"

#include "base/testing/EventLoopTesting.h"
#include "sync/log/RunValues.h"
#include "sync/log/SyncException.h"
#include "synclocations/phone/PhoneBridge.h"
#include "synclocations/phone/PhoneTarget.h"
#include "synclocations/phone/PhoneWalletView.h"

#include <gtest/gtest.h>

#include <QFile>

#include <thread>

using phonetest::PhoneRun;
using phonetest::ScriptedMessageBoxes;

namespace {

const QMap<QString, QByteArray> kPhoneAndroidTxt{{"name", "Tablet"}, {"platform", "Android"}};

// The content is no real wallet; these tests ask whether the file exists and do not open it.
void putWallet(const PhoneApp& app, const char* name = "Home.wlt")
{
    QFile file(app.pathOf(QString::fromLatin1(name)));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("a wallet");
}

// The credentials are user name and password joined by a colon. Without message boxes the view has
// no one to ask for an address.
std::unique_ptr<Sync::PhoneWalletView> viewOf(const PhoneRun& run, PhoneFamily family,
                                              Sync::MessageBoxes* messageBoxes = nullptr,
                                              const wchar_t* credentials = L"syncuser:syncpass")
{
    if (family == PhoneFamily::IPhone)
        return std::make_unique<Sync::IPhoneWalletView>(L"SVC-1234", credentials, L"Home.wlt", L"Phone", messageBoxes,
                                                        run.targets());
    return std::make_unique<Sync::AndroidWirelessWalletView>(L"SVC-1234", credentials, L"Home.wlt", L"Phone",
                                                             messageBoxes, run.targets());
}

// Built from this program's own version, so the expected text stays right when that version
// changes.
std::wstring differentVersionText()
{
    const Sync::AppVersion app = Sync::getAppVersion();
    return Sync::SyncExceptionEx(60, static_cast<int>(app.major), static_cast<int>(app.minor)).getMessage();
}

// One row of the table: what the app reports and whether the view may go on.
struct VersionCase {
    PhoneFamily family;
    const char* greeting; // "--db-version" value, or null for a greeting without one
    bool accepted;
};

class PhoneWalletViewVersions : public ::testing::TestWithParam<VersionCase> {};

// GoogleTest finds this by argument-dependent lookup and names the failing row with it, such as
// "Android 101".
void PrintTo(const VersionCase& c, std::ostream* out)
{
    *out << (c.family == PhoneFamily::IPhone ? "iPhone " : "Android ") << (c.greeting ? c.greeting : "none");
}

// The wallet is there in each case, so exists() returning false can come from the version alone,
// and lastError() must then give the version text.
TEST_P(PhoneWalletViewVersions, OnlyVersionsThisProgramSyncsWithAreTaken)
{
    const VersionCase& c = GetParam();
    QStringList arguments{"--paired", "--family", c.family == PhoneFamily::IPhone ? "iphone" : "android"};
    // Lowest and highest version are set to the same number, so each row tests exactly one
    // version.
    if (c.greeting)
        arguments << "--db-version" << c.greeting << "--db-max-version" << c.greeting;
    else
        arguments << "--no-version";
    PhoneApp app(arguments);
    putWallet(app);
    PhoneRun run;
    run.browser->announce(QStringLiteral("SVC-1234"), app.port(),
                          c.family == PhoneFamily::Android ? kPhoneAndroidTxt : QMap<QString, QByteArray>());
    const auto view = viewOf(run, c.family);
    EXPECT_EQ(view->exists(), c.accepted);
    EXPECT_EQ(view->lastError(), c.accepted ? std::wstring() : differentVersionText());
}

// The rows sit on either side of each limit. For iPhone 11 is refused and 12 taken; for Android
// 111 is refused and 112 taken, which is 12 after taking off 100. Android 100 is accepted although
// 101 is not, so it is a case of its own. A greeting without a version is refused for both.
INSTANTIATE_TEST_SUITE_P(
    Table, PhoneWalletViewVersions,
    ::testing::Values(VersionCase{PhoneFamily::IPhone, "11", false}, VersionCase{PhoneFamily::IPhone, "12", true},
                      VersionCase{PhoneFamily::IPhone, "13", true}, VersionCase{PhoneFamily::IPhone, nullptr, false},
                      VersionCase{PhoneFamily::Android, "99", false}, VersionCase{PhoneFamily::Android, "100", true},
                      VersionCase{PhoneFamily::Android, "101", false}, VersionCase{PhoneFamily::Android, "111", false},
                      VersionCase{PhoneFamily::Android, "112", true},
                      VersionCase{PhoneFamily::Android, nullptr, false}));

TEST(PhoneWalletViewVersion, TheAndroidAppsVersionLessOneHundredGoesToTheEngine)
{
    PhoneApp app({"--paired", "--family", "android", "--db-version", "113", "--db-max-version", "113"});
    putWallet(app);
    PhoneRun run;
    run.browser->announce(QStringLiteral("SVC-1234"), app.port(), kPhoneAndroidTxt);
    const auto view = viewOf(run, PhoneFamily::Android);
    ASSERT_TRUE(view->exists());
    // The device's number is kept as sent, while the engine gets 113 - 100 = 13 as both minimum
    // and maximum.
    EXPECT_EQ(view->deviceDbVersion(), 113u);
    EXPECT_EQ(view->minimumVersion(), 13);
    EXPECT_EQ(view->maximumVersion(), 13);
}

// The device is found and answers, but the password is wrong. The user is told to remove the
// device, since a new pairing is what brings a new log-in.
TEST(PhoneWalletViewFailures, ARefusedSyncLogInAsksToRemoveTheDevice)
{
    PhoneApp app({"--paired"});
    PhoneRun run;
    run.browser->announce(QStringLiteral("SVC-1234"), app.port(), {});
    const auto view = viewOf(run, PhoneFamily::IPhone, nullptr, L"syncuser:wrong");
    EXPECT_FALSE(view->canCreate());
    EXPECT_EQ(view->lastError(), L"Please remove this device from the list of synchronized devices and try again.");
}

TEST(PhoneWalletViewFailures, ADeviceThatStoppedAnsweringIsUnreachable)
{
    PhoneRun run;
    // The device is announced, but nothing listens on its port, so the search succeeds and the
    // connection fails.
    run.browser->announce(QStringLiteral("SVC-1234"), PhoneApp::closedPort(), {});
    const auto view = viewOf(run, PhoneFamily::IPhone);
    EXPECT_FALSE(view->exists());
    EXPECT_FALSE(view->canCreate());
}

// Colons in an IPv6 address would be read as the start of a port, hence the brackets, and the
// zone's % becomes %25. A host already in brackets does not get a second pair, and an IPv4 address
// stays as it is.
TEST(PhoneWalletViewUrl, IPv6HostsGoInBracketsWithTheZoneEscaped)
{
    EXPECT_EQ(Sync::phoneUrlHost(L"fe80::1%en0"), L"[fe80::1%25en0]");
    EXPECT_EQ(Sync::phoneUrlHost(L"[fe80::1%en0]"), L"[fe80::1%25en0]");
    EXPECT_EQ(Sync::phoneUrlHost(L"fe80::1"), L"[fe80::1]");
    EXPECT_EQ(Sync::phoneUrlHost(L"192.168.1.20"), L"192.168.1.20");
    // In a file name / : @ and % have a meaning within a URL, so each is escaped: / becomes %2F
    // and @ becomes %40.
    EXPECT_EQ(Sync::phoneUrlFileName(L"a/b:c@d%e.wlt"), L"a%2Fb%3Ac%40d%25e.wlt");
}

// Finding the device: announced, stored, typed.
class PhoneWalletViewSearch : public ::testing::Test {
protected:
    // The members are built before this body runs, so the app already has its folder.
    PhoneWalletViewSearch() { putWallet(app); }

    // The device stored in the set-up, with or without an address.
    std::shared_ptr<IPhoneTarget> storeDevice(const QString& host, int port)
    {
        // The id is in lower case while the views ask for SVC-1234, so matching a stored device
        // must ignore case.
        auto target = std::make_shared<IPhoneTarget>(QStringLiteral("svc-1234"), QStringLiteral("Anna's iPhone"),
                                                     SecretSealing());
        if (!host.isNull())
            target->setHostNameAndPortForUnitTest(host, port);
        run.setup->targetLinksArray().push_back(std::make_shared<TargetLinks>(TargetLinks{target, {}}));
        return target;
    }

    PhoneApp app{{"--paired", "--service-id", "SVC-1234"}};
    PhoneRun run;
    ScriptedMessageBoxes boxes;
};

TEST_F(PhoneWalletViewSearch, AnAnnouncedDeviceIsUsedWithItsPort)
{
    // No app listens at this stored address. The view can succeed only by using the announced one,
    // whose port is checked below.
    storeDevice(QStringLiteral("10.9.9.9"), 1);
    run.browser->announce(QStringLiteral("SVC-1234"), app.port(), {});
    const auto view = viewOf(run, PhoneFamily::IPhone, &boxes);
    EXPECT_TRUE(view->exists());
    EXPECT_EQ(view->getUrl().port, static_cast<uint32_t>(app.port()));
    EXPECT_TRUE(boxes.questions.empty());
}

// Nothing is announced here, so the view has to rely on the stored address, and it must do so
// without asking the user.
TEST_F(PhoneWalletViewSearch, AStoredAddressTheProbeConfirmsIsUsedFirst)
{
    setDefaultPhoneSyncPortForTests(static_cast<uint32_t>(app.port()));
    storeDevice(QStringLiteral("127.0.0.1"), app.port());
    const auto view = viewOf(run, PhoneFamily::IPhone, &boxes);
    EXPECT_TRUE(view->exists());
    EXPECT_EQ(view->getUrl().host, L"127.0.0.1");
    EXPECT_TRUE(boxes.questions.empty());
}

TEST_F(PhoneWalletViewSearch, ATypedAddressIsStoredWithTheDefaultPortOnTheMainThread)
{
    // A typed address has no port, so the default one must lead to the test app.
    setDefaultPhoneSyncPortForTests(static_cast<uint32_t>(app.port()));
    const auto stored = storeDevice(QString(), 0);
    boxes.answers = {std::wstring(L"127.0.0.1")};
    const auto view = viewOf(run, PhoneFamily::IPhone, &boxes);
    // The view works on a thread of its own, as in a run; the main thread turns its loop.
    std::atomic<bool> done{false};
    bool exists = false;
    // exists is a plain bool: the thread writes it before setting done, and the test reads it
    // after join().
    std::thread sync([&] {
        exists = view->exists();
        done = true;
    });
    // The loop has to turn before join(), because storing the address is work for the main thread,
    // and join() alone would block that thread.
    EXPECT_TRUE(kestrintesting::runEventsUntil([&] { return done.load(); }, 30000));
    sync.join();
    EXPECT_TRUE(exists);
    ASSERT_EQ(boxes.questions.size(), 1u);
    // Nothing stored: no name to show.
    EXPECT_EQ(boxes.questions[0], std::make_pair(std::wstring(), 0u));
    EXPECT_EQ(stored->hostName(), QStringLiteral("127.0.0.1"));
    EXPECT_EQ(stored->port(), app.port());
    // A new set-up read from the settings shows that the address was saved and not merely changed
    // in memory.
    SyncSetup saved{run.sealing.targetClasses()};
    saved.load();
    ASSERT_EQ(saved.targetLinksArray().size(), 1u);
    const auto savedTarget = std::dynamic_pointer_cast<IPhoneTarget>(saved.targetLinksArray()[0]->target);
    ASSERT_TRUE(savedTarget);
    EXPECT_EQ(savedTarget->hostName(), QStringLiteral("127.0.0.1"));
}

TEST_F(PhoneWalletViewSearch, AnotherDeviceAtTheTypedAddressIsRefusedAndTheQuestionRepeats)
{
    PhoneApp other({"--paired", "--service-id", "OTHER", "--bind", "127.0.0.2", "--port", QString::number(app.port())});
    setDefaultPhoneSyncPortForTests(static_cast<uint32_t>(app.port()));
    storeDevice(QStringLiteral("127.0.0.2"), app.port());
    boxes.answers = {std::wstring(L"127.0.0.2"), std::wstring(L""), std::wstring(L"127.0.0.1")};
    const auto view = viewOf(run, PhoneFamily::IPhone, &boxes);
    EXPECT_TRUE(view->exists());
    ASSERT_EQ(boxes.questions.size(), 3u);
    EXPECT_EQ(boxes.questions[0], std::make_pair(std::wstring(L"Anna's iPhone"), 0u));
    EXPECT_EQ(boxes.questions[1].second, 1u);
    EXPECT_EQ(boxes.questions[2].second, 2u);
    EXPECT_EQ(view->getUrl().host, L"127.0.0.1");
}

TEST_F(PhoneWalletViewSearch, GivingUpIsNotReadyAndLaterViewsDoNotAsk)
{
    boxes.answers = {std::nullopt};
    const auto first = viewOf(run, PhoneFamily::IPhone, &boxes);
    EXPECT_FALSE(first->canCreate());
    EXPECT_EQ(first->lastError(),
              L"The Mobile Device is not ready.  Please make sure your Mobile Device is set to sync.");
    EXPECT_EQ(boxes.questions.size(), 1u);
    // The later view shares the run but has no message boxes. It must fail with the same text, and
    // the number of questions stays at one.
    const auto later = viewOf(run, PhoneFamily::IPhone, nullptr);
    EXPECT_FALSE(later->canCreate());
    EXPECT_EQ(later->lastError(), first->lastError());
    EXPECT_EQ(boxes.questions.size(), 1u);
}

} // namespace
