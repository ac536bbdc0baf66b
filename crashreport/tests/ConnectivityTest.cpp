#include "crashreport/NJConnectivity.h"

#include <QStringList>
#include <gtest/gtest.h>

namespace {

TEST(Connectivity, TheFirstReportAndTheFirstChangeAfterAReachableOneAreOnlyRemembered)
{
    QStringList calls;
    NJConnectivity::monitorURL(
        "https://notify.example.invalid/",
        [&calls](bool connected, const QString& text) { calls.append(QString("%1 %2").arg(connected).arg(text)); },
        NJConnectivity::Source::Fake);
    NJConnectivity::reachabilityChanged(NJConnectivity::kReachable); // first: not even remembered
    NJConnectivity::reachabilityChanged(0);                          // first change: remembered only
    EXPECT_TRUE(calls.isEmpty());
    NJConnectivity::reachabilityChanged(NJConnectivity::kReachable | 8);
    NJConnectivity::reachabilityChanged(NJConnectivity::kReachable); // same reachable bit
    NJConnectivity::reachabilityChanged(0);
    EXPECT_EQ(calls, (QStringList{"1 wifi", "0 none"}));
    NJConnectivity::stopMonitoring();

    calls.clear();
    NJConnectivity::monitorURL(
        "https://notify.example.invalid/",
        [&calls](bool connected, const QString& text) { calls.append(QString("%1 %2").arg(connected).arg(text)); },
        NJConnectivity::Source::Fake);
    NJConnectivity::reachabilityChanged(0); // an unreachable first report is remembered
    NJConnectivity::reachabilityChanged(NJConnectivity::kReachable);
    EXPECT_EQ(calls, QStringList{"1 wifi"});
    NJConnectivity::stopMonitoring();
    NJConnectivity::reachabilityChanged(0);
    EXPECT_EQ(calls, QStringList{"1 wifi"}) << "no callback after stopping";
}

TEST(Connectivity, LocalHostsAreNeverMonitored)
{
    for (const char* url : {"http://localhost:8080/", "http://127.0.0.1:1/", "http://[::1]:1/", "file:///x"}) {
        NJConnectivity::monitorURL(
            url, [](bool, const QString&) {}, NJConnectivity::Source::Fake);
        EXPECT_FALSE(NJConnectivity::isMonitoring()) << url;
        NJConnectivity::stopMonitoring();
    }
    NJConnectivity::monitorURL(
        "https://notify.example.invalid/", [](bool, const QString&) {}, NJConnectivity::Source::Fake);
    EXPECT_TRUE(NJConnectivity::isMonitoring());
    NJConnectivity::stopMonitoring();
}

} // namespace
