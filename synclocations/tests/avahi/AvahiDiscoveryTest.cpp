// Run by avahi_namespace_test.sh inside a private network namespace with its own avahi-daemon,
// where "kestrinphone.local" is published as 127.0.0.1.
#include "PhoneApp.h"
#include "PhoneSyncSupport.h"

#include "base/testing/EventLoopTesting.h"
#include "base/testing/ScratchFolder.h"
#include "sync/run/SyncMain.h"
#include "sync/testing/TestSyncDelegate.h"
#include "sync/testing/TestWallet.h"
#include "synclocations/phone/AvahiServiceBrowser.h"
#include "synclocations/phone/AvailableTargets.h"
#include "synclocations/phone/PhoneTarget.h"

#include <gtest/gtest.h>

#include <QProcess>

namespace {

// Turns the delegate's Android notice into a number the test can poll while events run.
class AddCounter : public phone::AvailableTargetsDelegate {
public:
    void broadcastingAndroidAdd() override { ++androidAdds; }
    int androidAdds = 0;
};

TEST(AvahiDiscovery, AnAnnouncedTabletIsFoundSyncedAndGone)
{
    // The events run below and QProcess need Qt's application object, so it is made first.
    kestrintesting::ensureQtApplication();
    // The service id is the same one that is published below and given to the paired target, so
    // all three stand for one tablet.
    PhoneApp app({"--family", "android", "--paired", "--service-id", "SVC-AVAHI", "--db-version", "113",
                  "--db-max-version", "113"});
    auto browser = std::make_unique<AvahiBrowser>();
    // Without a daemon connection no announcement could arrive, so the test ends here instead of
    // waiting out the 30 seconds below.
    ASSERT_TRUE(browser->isConnected());
    const auto targets = std::make_shared<phone::AvailableTargets>(std::move(browser), SecretSealing{});
    AddCounter delegate;
    // Set before anything is published, so the add cannot come before there is a counter for it.
    targets->setDelegate(&delegate);

    QProcess publish;
    // avahi-publish keeps the service registered for as long as it runs, so the process must stay
    // alive until the sync is over.
    publish.start(QStringLiteral("avahi-publish"), {"-s", "-H", "kestrinphone.local", "SVC-AVAHI", "_kestrinsync._tcp",
                                                    QString::number(app.port()), "name=Tablet", "platform=Android"});
    ASSERT_TRUE(publish.waitForStarted());
    ASSERT_TRUE(kestrintesting::runEventsUntil([&] { return delegate.androidAdds > 0; }, 30000));
    const auto found = targets->getBroadcastingAndroid();
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0]->location(), QStringLiteral("SVC-AVAHI"));
    EXPECT_EQ(found[0]->name(), QStringLiteral("Tablet"));
    // The service was published under a host name; the target must hold the address that name
    // resolves to.
    EXPECT_EQ(found[0]->hostName(), QStringLiteral("127.0.0.1"));
    EXPECT_EQ(found[0]->port(), app.port());

    // A wallet syncs with the device found.
    ScratchFolder scratch;
    const std::wstring home = scratch.file("Home.wlt");
    {
        // The inner scope destroys the wallet object before the sync works on its file.
        synctesting::TestWallet wallet(home);
        ASSERT_NE(wallet.addCard(L"Found by Avahi", 0, L"n"), 0u);
    }
    // This target gets no host or port here. The run is handed `targets`, which holds the
    // announced device with the same service id.
    auto paired =
        std::make_shared<AndroidWirelessTarget>(QStringLiteral("SVC-AVAHI"), QStringLiteral("Tablet"), SecretSealing());
    paired->setUserName(QStringLiteral("syncuser"));
    paired->setPassword(QStringLiteral("syncpass"));
    Sync::TargetClassTable phones;
    addPhoneTargetClasses(phones, {});
    const auto setup = std::make_shared<SyncSetup>(phones);
    phonetest::linkTwoWay(*setup, paired, home);
    synctesting::TestSyncDelegate delegateOfRun;
    delegateOfRun.createAnswers = {true};
    phonetest::runSync(setup, &delegateOfRun,
                       std::make_shared<phonetest::SecretPasswords>(QStringList{QString::fromStdWString(home)}),
                       targets);
    EXPECT_EQ(synctesting::cardsOf(app.pathOf("Home.wlt").toStdWString()), synctesting::cardsOf(home))
        << phonetest::readSyncLog().toStdString();

    publish.terminate();
    publish.waitForFinished();
    // Ending the publisher withdraws the service, so the list must become empty without the test
    // asking for a new search.
    EXPECT_TRUE(kestrintesting::runEventsUntil([&] { return targets->getBroadcastingAndroid().empty(); }, 30000));
}

} // namespace
