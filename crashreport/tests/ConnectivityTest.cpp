/*
 * Feeds reachability flags by hand into the connectivity monitor and records the callbacks it
 * makes. The monitor sits behind static functions and is shared by the whole process, so each test
 * stops it before ending; otherwise its state would run on into the next one.
 */
#include "crashreport/delivery/NightjarConnectivity.h"

#include <QStringList>
#include <gtest/gtest.h>

namespace {

TEST(Connectivity, TheFirstReportAndTheFirstChangeAfterAReachableOneAreOnlyRemembered)
{
    QStringList calls;
    NightjarConnectivity::monitorURL(
        "https://notify.example.invalid/",
        [&calls](bool connected, const QString& text) { calls.append(QString("%1 %2").arg(connected).arg(text)); },
        NightjarConnectivity::Source::Fake);
    NightjarConnectivity::reachabilityChanged(NightjarConnectivity::kReachable); // first: not even remembered
    NightjarConnectivity::reachabilityChanged(0);                                // first change: remembered only
    EXPECT_TRUE(calls.isEmpty());
    // The reachable bit alone decides. The extra 8 does not stop this call from reporting wifi,
    // and losing it in the next call changes nothing.
    NightjarConnectivity::reachabilityChanged(NightjarConnectivity::kReachable | 8);
    NightjarConnectivity::reachabilityChanged(NightjarConnectivity::kReachable); // same reachable bit
    NightjarConnectivity::reachabilityChanged(0);
    EXPECT_EQ(calls, (QStringList{"1 wifi", "0 none"}));
    NightjarConnectivity::stopMonitoring();

    calls.clear();
    NightjarConnectivity::monitorURL(
        "https://notify.example.invalid/",
        [&calls](bool connected, const QString& text) { calls.append(QString("%1 %2").arg(connected).arg(text)); },
        NightjarConnectivity::Source::Fake);
    NightjarConnectivity::reachabilityChanged(0); // an unreachable first report is remembered
    NightjarConnectivity::reachabilityChanged(NightjarConnectivity::kReachable);
    EXPECT_EQ(calls, QStringList{"1 wifi"});
    NightjarConnectivity::stopMonitoring();
    NightjarConnectivity::reachabilityChanged(0);
    EXPECT_EQ(calls, QStringList{"1 wifi"}) << "no callback after stopping";
}

TEST(Connectivity, LocalHostsAreNeverMonitored)
{
    for (const char* url : {"http://localhost:8080/", "http://127.0.0.1:1/", "http://[::1]:1/", "file:///x"}) {
        NightjarConnectivity::monitorURL(
            url, [](bool, const QString&) {}, NightjarConnectivity::Source::Fake);
        EXPECT_FALSE(NightjarConnectivity::isMonitoring()) << url;
        // Stops even though nothing should be running, so that one wrongly monitored address can't
        // spoil the check of the next.
        NightjarConnectivity::stopMonitoring();
    }
    // The counterpart: a remote host is monitored with the same Fake source, so the refusals above
    // come from the addresses.
    NightjarConnectivity::monitorURL(
        "https://notify.example.invalid/", [](bool, const QString&) {}, NightjarConnectivity::Source::Fake);
    EXPECT_TRUE(NightjarConnectivity::isMonitoring());
    NightjarConnectivity::stopMonitoring();
}

} // namespace
