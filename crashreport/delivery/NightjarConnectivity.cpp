/*
 * Turns Qt's reachability signal into a callback that tells connected from not connected.
 * monitorURL stores the callback and connects to the signal from a queue of its own; the signal's
 * value is reduced to one bit and passed to reachabilityChanged, which compares it with the stored
 * flags. gMutex guards the shared state, and stopMonitoring puts that state back to its initial
 * values.
 */
#include "crashreport/delivery/NightjarConnectivity.h"

#include "crashreport/delivery/NightjarOperationQueue.h"

#include <QNetworkInformation>
#include <QObject>
#include <QUrl>

#include <mutex>

namespace {

constexpr uint32_t kNoneReported = 4294967295u;

std::mutex gMutex;
NightjarConnectivity::Callback gCallback;
uint32_t gFlags = kNoneReported;
bool gMonitoring = false;
QMetaObject::Connection gConnection;

NightjarOperationQueue& connectivityQueue()
{
    static NightjarOperationQueue* queue =
        new NightjarOperationQueue(QStringLiteral("com.nightjar.cocoa.connectivity"));
    return *queue;
}

uint32_t flagsOf(QNetworkInformation::Reachability reachability)
{
    // Site and Local count as reachable too; Disconnected and Unknown give 0.
    switch (reachability) {
    case QNetworkInformation::Reachability::Online:
    case QNetworkInformation::Reachability::Site:
    case QNetworkInformation::Reachability::Local: return NightjarConnectivity::kReachable;
    default: return 0;
    }
}

} // namespace

bool NightjarConnectivity::isValidHostname(const QString& host)
{
    return !host.isEmpty() && host != QStringLiteral("localhost") && host != QStringLiteral("::1") &&
           host != QStringLiteral("127.0.0.1");
}

void NightjarConnectivity::monitorURL(const QString& url, Callback callback, Source source)
{
    {
        std::lock_guard lock(gMutex);
        gCallback = std::move(callback);
        // Text without a scheme, such as "host/path", parses as a path with an empty host and so
        // is not monitored.
        gMonitoring = isValidHostname(QUrl(url).host());
        if (!gMonitoring || source == Source::Fake)
            return;
    }
    connectivityQueue().post([] {
        if (!QNetworkInformation::loadBackendByFeatures(QNetworkInformation::Feature::Reachability))
            return;
        QNetworkInformation* information = QNetworkInformation::instance();
        std::lock_guard lock(gMutex);
        // Checked again because stopMonitoring may have run since the post. An existing connection
        // is kept, as a second one would deliver each change twice; the callback was already
        // replaced.
        if (!gMonitoring || gConnection)
            return;
        gConnection = QObject::connect(
            information, &QNetworkInformation::reachabilityChanged,
            [](QNetworkInformation::Reachability reachability) { reachabilityChanged(flagsOf(reachability)); });
    });
}

void NightjarConnectivity::stopMonitoring()
{
    std::lock_guard lock(gMutex);
    gCallback = {};
    gMonitoring = false;
    QObject::disconnect(gConnection);
    gConnection = {};
    gFlags = kNoneReported;
}

bool NightjarConnectivity::isMonitoring()
{
    std::lock_guard lock(gMutex);
    return gMonitoring;
}

void NightjarConnectivity::reachabilityChanged(uint32_t flags)
{
    Callback callback;
    {
        std::lock_guard lock(gMutex);
        if (!gCallback || (flags & kReachable) == (gFlags & kReachable))
            return;
        const bool first = gFlags == kNoneReported;
        gFlags = flags;
        if (first)
            return;
        // Copied so that it can be called without the lock; a callback that calls stopMonitoring
        // would otherwise lock gMutex twice.
        callback = gCallback;
    }
    const bool connected = flags & kReachable;
    callback(connected, connected ? QStringLiteral("wifi") : QStringLiteral("none"));
}
