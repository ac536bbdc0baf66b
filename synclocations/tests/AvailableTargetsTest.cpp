#include "PhoneApp.h"
#include "ScriptedServiceBrowser.h"

#include "base/qt/ErrorObject.h"
#include "base/testing/EventLoopTesting.h"
#include "synclocations/phone/AvailableTargets.h"
#include "synclocations/phone/PhoneBridge.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>

#include <atomic>
#include <thread>

namespace {

class CountingDelegate : public phone::AvailableTargetsDelegate {
public:
    void broadcastingIPhoneAdd() override { ++iPhoneAdds; }
    void broadcastingAndroidAdd() override { ++androidAdds; }
    int iPhoneAdds = 0;
    int androidAdds = 0;
};

const QMap<QString, QByteArray> kAndroidTxt{{"name", "Anna's tablet"}, {"platform", "Android"}};

class AvailableTargetsDiscovery : public ::testing::Test {
protected:
    AvailableTargetsDiscovery()
    {
        kestrintesting::ensureQtApplication();
        auto scripted = std::make_unique<ScriptedServiceBrowser>();
        browser = scripted.get();
        targets = std::make_unique<phone::AvailableTargets>(std::move(scripted), SecretSealing{});
        targets->setDelegate(&delegate);
    }

    ScriptedServiceBrowser* browser = nullptr;
    std::unique_ptr<phone::AvailableTargets> targets;
    CountingDelegate delegate;
};

TEST_F(AvailableTargetsDiscovery, AnAndroidAnnouncementBecomesAnAndroidTarget)
{
    EXPECT_EQ(browser->browsedType, QStringLiteral("_kestrinsync._tcp"));
    browser->find(QStringLiteral("SVC-1234"));
    EXPECT_EQ(targets->services(), QStringList({"SVC-1234"}));
    EXPECT_EQ(browser->resolved, QStringList({"SVC-1234"}));
    browser->announce(QStringLiteral("SVC-1234"), 49123, kAndroidTxt, "192.168.1.20");
    const auto android = targets->getBroadcastingAndroid();
    ASSERT_EQ(android.size(), 1u);
    EXPECT_EQ(android[0]->location(), QStringLiteral("SVC-1234"));
    EXPECT_EQ(android[0]->name(), QStringLiteral("Anna's tablet"));
    EXPECT_EQ(android[0]->hostName(), QStringLiteral("192.168.1.20"));
    EXPECT_EQ(android[0]->port(), 49123);
    EXPECT_EQ(android[0]->addresses().size(), 1u);
    EXPECT_TRUE(targets->getBroadcastingIPhone().empty());
    EXPECT_EQ(delegate.androidAdds, 1);
    EXPECT_EQ(delegate.iPhoneAdds, 0);
    EXPECT_TRUE(targets->services().isEmpty());
}

TEST_F(AvailableTargetsDiscovery, WithoutTheAndroidPlatformItIsAnIPhone)
{
    browser->announce(QStringLiteral("A"), 1, {{"name", "Phone A"}});
    browser->announce(QStringLiteral("B"), 2, {{"name", "Phone B"}, {"platform", "android"}});
    browser->announce(QStringLiteral("C"), 3, {{"platform", "iOS"}});
    const auto iPhones = targets->getBroadcastingIPhone();
    ASSERT_EQ(iPhones.size(), 3u);
    EXPECT_EQ(iPhones[0]->name(), QStringLiteral("Phone A"));
    EXPECT_EQ(iPhones[0]->hostName(), QStringLiteral("127.0.0.1"));
    EXPECT_EQ(iPhones[2]->name(), QString());
    EXPECT_TRUE(targets->getBroadcastingAndroid().empty());
    EXPECT_EQ(delegate.iPhoneAdds, 3);
}

TEST_F(AvailableTargetsDiscovery, AKnownServiceIsNotResolvedAgain)
{
    browser->announce(QStringLiteral("SVC-1234"), 49123, kAndroidTxt);
    browser->find(QStringLiteral("SVC-1234"));
    EXPECT_EQ(browser->resolved, QStringList({"SVC-1234"}));
    EXPECT_TRUE(targets->services().isEmpty());
    EXPECT_EQ(targets->getBroadcastingAndroid().size(), 1u);
}

TEST_F(AvailableTargetsDiscovery, RemovalTakesTheIPhoneTargetFirstAndTellsNobody)
{
    // One service id resolved once as an iPhone's and once as an Android's.
    browser->find(QStringLiteral("SAME"));
    browser->resolveFound(QStringLiteral("SAME"), 1, {});
    browser->resolveFound(QStringLiteral("SAME"), 2, kAndroidTxt);
    browser->announce(QStringLiteral("OTHER"), 3, kAndroidTxt);
    ASSERT_EQ(targets->getBroadcastingIPhone().size(), 1u);
    ASSERT_EQ(targets->getBroadcastingAndroid().size(), 2u);
    const int adds = delegate.iPhoneAdds + delegate.androidAdds;
    browser->remove(QStringLiteral("SAME"));
    EXPECT_TRUE(targets->getBroadcastingIPhone().empty());
    EXPECT_EQ(targets->getBroadcastingAndroid().size(), 2u);
    EXPECT_EQ(delegate.iPhoneAdds + delegate.androidAdds, adds);
    browser->remove(QStringLiteral("UNKNOWN"));
    EXPECT_EQ(targets->getBroadcastingAndroid().size(), 2u);
}

TEST_F(AvailableTargetsDiscovery, AResolveThatTakesTooLongFreesItsResolver)
{
    browser->find(QStringLiteral("SLOW"));
    EXPECT_TRUE(kestrintesting::runEventsUntil([&] { return !browser->stopped.isEmpty(); },
                                               phone::AvailableTargets::kResolveTimeoutMs + 5000));
    EXPECT_EQ(browser->stopped, QStringList({"SLOW"}));
    // The service stays listed.
    EXPECT_EQ(targets->services(), QStringList({"SLOW"}));
}

// The sync thread copies the lists while the main thread changes them.
TEST_F(AvailableTargetsDiscovery, CopyingWhileTargetsComeAndGoIsSafe)
{
    std::atomic<bool> stop{false};
    std::atomic<int> copies{0};
    std::atomic<size_t> seen{0};
    std::thread reader([&] {
        while (!stop) {
            for (const auto& target : targets->getBroadcastingIPhone())
                seen += target->location().size();
            for (const auto& target : targets->getBroadcastingAndroid())
                seen += target->hostName().size();
            ++copies;
        }
    });
    // However the threads are scheduled, the copies overlap many changes.
    for (int round = 0; round < 300 || (copies < 200 && round < 5000); ++round) {
        const QString name = QStringLiteral("D%1").arg(round % 7);
        browser->announce(name, 1000 + round, round % 2 ? kAndroidTxt : QMap<QString, QByteArray>());
        if (round % 3 == 0)
            browser->remove(QStringLiteral("D%1").arg((round + 3) % 7));
    }
    stop = true;
    reader.join();
    EXPECT_GT(copies.load(), 0);
}

TEST(AvailableTargetsAddressText, SocketAddressesAsText)
{
    EXPECT_EQ(phone::AvailableTargets::ipAddressStringFromSocketAddress(ipv4SocketAddress("192.168.1.20", 49050)),
              QStringLiteral("192.168.1.20"));
    sockaddr_in6 v6{};
    v6.sin6_family = AF_INET6;
    inet_pton(AF_INET6, "fe80::1", &v6.sin6_addr);
    const QByteArray bytes(reinterpret_cast<const char*>(&v6), sizeof v6);
    EXPECT_EQ(phone::AvailableTargets::ipAddressStringFromSocketAddress(bytes), QStringLiteral("[fe80::1]"));
    v6.sin6_scope_id = 1;
    const QByteArray zoned(reinterpret_cast<const char*>(&v6), sizeof v6);
    EXPECT_EQ(phone::AvailableTargets::ipAddressStringFromSocketAddress(zoned), QStringLiteral("[fe80::1%lo]"));
    sockaddr other{};
    other.sa_family = AF_UNIX;
    EXPECT_FALSE(phone::AvailableTargets::ipAddressStringFromSocketAddress(
        QByteArray(reinterpret_cast<const char*>(&other), sizeof other)));
    EXPECT_FALSE(phone::AvailableTargets::ipAddressStringFromSocketAddress(bytes.left(8)));
}

TEST(AvailableTargetsTimeout, ZeroRestoresFiveSeconds)
{
    phone::AvailableTargets::setFtpConnectionTimeout(7);
    EXPECT_EQ(phone::AvailableTargets::getFtpConnectionTimeout(), 7u);
    phone::AvailableTargets::setFtpConnectionTimeout(0);
    EXPECT_EQ(phone::AvailableTargets::getFtpConnectionTimeout(), 5u);
}

// The probe of a typed address, on the default port pointed at the stand-in.
class AvailableTargetsProbe : public AvailableTargetsDiscovery {
protected:
    ~AvailableTargetsProbe() override { setDefaultPhoneSyncPortForTests(0); }
};

TEST_F(AvailableTargetsProbe, TheDeviceAtATypedAddress)
{
    PhoneApp app({"--service-id", "SVC-1234", "--device-name", "Anna's iPhone"});
    setDefaultPhoneSyncPortForTests(static_cast<uint32_t>(app.port()));
    ErrorObject error;
    const auto target = targets->getBroadcastingIPhoneFromIPAddress(QStringLiteral("127.0.0.1"), &error);
    ASSERT_TRUE(target) << error.localizedDescription().toStdString();
    EXPECT_EQ(target->location(), QStringLiteral("SVC-1234"));
    EXPECT_EQ(target->name(), QStringLiteral("Anna's iPhone"));
    EXPECT_EQ(target->hostName(), QStringLiteral("127.0.0.1"));
    EXPECT_EQ(target->port(), app.port());
    // Not added to the announced devices.
    EXPECT_TRUE(targets->getBroadcastingIPhone().empty());
}

TEST_F(AvailableTargetsProbe, RefusalsCarryTheirCodes)
{
    ErrorObject error;
    EXPECT_FALSE(targets->getBroadcastingIPhoneFromIPAddress(QString(), &error));
    EXPECT_EQ(error.code(), 5);
    {
        PhoneApp old({"--old-app"});
        setDefaultPhoneSyncPortForTests(static_cast<uint32_t>(old.port()));
        EXPECT_FALSE(targets->getBroadcastingIPhoneFromIPAddress(QStringLiteral("127.0.0.1"), &error));
        EXPECT_EQ(error.code(), 9);
    }
    {
        PhoneApp iPhone({"--family", "iphone"});
        setDefaultPhoneSyncPortForTests(static_cast<uint32_t>(iPhone.port()));
        EXPECT_FALSE(targets->getBroadcastingAndroidFromIPAddress(QStringLiteral("127.0.0.1"), &error));
        EXPECT_EQ(error.code(), 12);
    }
    setDefaultPhoneSyncPortForTests(static_cast<uint32_t>(PhoneApp::closedPort()));
    EXPECT_FALSE(targets->getBroadcastingIPhoneFromIPAddress(QStringLiteral("127.0.0.1"), &error));
    EXPECT_EQ(error.code(), 10);
    // Without an error object the answer is only null.
    EXPECT_FALSE(targets->getBroadcastingIPhoneFromIPAddress(QStringLiteral("127.0.0.1"), nullptr));
}

} // namespace
