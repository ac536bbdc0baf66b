#pragma once

#include <QString>

#include <cstdint>
#include <functional>

// Tells the client when the network comes back, so that stored events and sessions go out. The
// source is Qt's network information (its reachability feature) where a backend loads;
// otherwise nothing is monitored.
class NightjarConnectivity {
public:
    using Callback = std::function<void(bool connected, const QString& description)>;
    static constexpr uint32_t kReachable = 2;

    // Where reports come from: the system's network information, or only reachabilityChanged()
    // calls (a test's fake source).
    enum class Source { System, Fake };

    // Keeps the callback; monitors only a real host name (not "", "localhost", "::1" or "127.0.0.1").
    static void monitorURL(const QString& url, Callback callback, Source source = Source::System);
    static void stopMonitoring();
    static bool isValidHostname(const QString& host);
    static bool isMonitoring();

    // A report of the source: the first is only remembered; later ones call back when the
    // reachable bit changed, with "wifi" or "none".
    static void reachabilityChanged(uint32_t flags);
};
