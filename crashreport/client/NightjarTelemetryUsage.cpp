/*
 * Works out which settings and callbacks an application uses, as a map of two parts. It compares
 * the given configuration with a freshly built default one and mostly records differences, so a
 * setting left alone usually adds no key. Callbacks, discard classes and plugins are reported as
 * numbers, and the enabled breadcrumb and error types as comma-separated names. Nothing is
 * computed when the usage bit is off.
 */
#include "crashreport/client/NightjarTelemetryUsage.h"

#include "crashreport/capture/ImageCache.h"
#include "crashreport/model/NightjarConfiguration.h"

#include <QStringList>

namespace {

// Names follow the order of the table: a mask with the error and state bits gives "error,state",
// and a mask of 0 gives an empty string. Bits without a row are passed over.
QString breadcrumbTypeNames(uint64_t mask)
{
    const std::pair<uint64_t, const char*> names[] = {{EnabledBreadcrumbError, "error"},
                                                      {EnabledBreadcrumbLog, "log"},
                                                      {EnabledBreadcrumbNavigation, "navigation"},
                                                      {EnabledBreadcrumbProcess, "process"},
                                                      {EnabledBreadcrumbRequest, "request"},
                                                      {EnabledBreadcrumbState, "state"},
                                                      {EnabledBreadcrumbUser, "user"}};
    QStringList enabled;
    for (const auto& [bit, name] : names) {
        if (mask & bit)
            enabled.append(QLatin1String(name));
    }
    return enabled.join(QLatin1Char(','));
}

QString errorTypeNames(const NightjarErrorTypes& types)
{
    const std::pair<bool, const char*> names[] = {{types.appHangs, "appHangs"},
                                                  {types.cppExceptions, "cppExceptions"},
                                                  {types.machExceptions, "machExceptions"},
                                                  {types.ooms, "ooms"},
                                                  {types.signals, "signals"},
                                                  {types.thermalKills, "thermalKills"},
                                                  {types.unhandledExceptions, "unhandledExceptions"},
                                                  {types.unhandledRejections, "unhandledRejections"}};
    QStringList enabled;
    for (const auto& [on, name] : names) {
        if (on)
            enabled.append(QLatin1String(name));
    }
    // The rows are in alphabetical order already; sorting keeps the result that way if a row is
    // added out of place. With just signals and ooms on it is "ooms,signals".
    enabled.sort();
    return enabled.join(QLatin1Char(','));
}

// Tests the same eight flags that errorTypeNames lists. A new error type has to go into both, or
// turning it off alone would go unnoticed here.
bool allOn(const NightjarErrorTypes& t)
{
    return t.appHangs && t.ooms && t.thermalKills && t.unhandledExceptions && t.signals && t.cppExceptions &&
           t.machExceptions && t.unhandledRejections;
}

} // namespace

std::optional<QVariantMap> NightjarTelemetryCreateUsage(const NightjarConfiguration& config)
{
    if (!(config.telemetry & TelemetryUsage))
        return std::nullopt;
    QVariantMap callbacks;
    auto count = [&callbacks](const char* key, size_t n) {
        // A zero count leaves the key out, so an absent key means that no callback of that kind is
        // set.
        if (n != 0)
            callbacks.insert(QLatin1String(key), qulonglong(n));
    };
    count("onBreadcrumb", config.onBreadcrumbBlocks().size());
    if (config.onCrashHandler)
        callbacks.insert(QStringLiteral("onCrashHandler"), 1);
    count("onSendError", config.onSendBlocks().size());
    count("onSession", config.onSessionBlocks().size());

    const NightjarConfiguration defaults(std::nullopt);
    QVariantMap options;
    // Callers cast numbers to qulonglong on both sides, so that the two QVariants compare as one
    // type.
    auto differing = [&options](const char* key, const QVariant& value, const QVariant& standard) {
        if (value != standard)
            options.insert(QLatin1String(key), value);
    };
    differing("appHangThresholdMillis", qulonglong(config.appHangThresholdMillis()),
              qulonglong(defaults.appHangThresholdMillis()));
    differing("reportBackgroundAppHangs", config.reportBackgroundAppHangs, defaults.reportBackgroundAppHangs);
    differing("attemptDeliveryOnCrash", config.attemptDeliveryOnCrash, defaults.attemptDeliveryOnCrash);
    differing("autoDetectErrors", config.autoDetectErrors, defaults.autoDetectErrors);
    differing("autoTrackSessions", config.autoTrackSessions, defaults.autoTrackSessions);
    if (!config.discardClasses.empty())
        options.insert(QStringLiteral("discardClassesCount"), qulonglong(config.discardClasses.size()));
    differing("launchDurationMillis", qulonglong(config.launchDurationMillis),
              qulonglong(defaults.launchDurationMillis));
    differing("maxBreadcrumbs", qulonglong(config.maxBreadcrumbs()), qulonglong(defaults.maxBreadcrumbs()));
    differing("maxPersistedEvents", qulonglong(config.maxPersistedEvents()), qulonglong(defaults.maxPersistedEvents()));
    differing("maxPersistedSessions", qulonglong(config.maxPersistedSessions()),
              qulonglong(defaults.maxPersistedSessions()));
    differing("persistUser", config.persistUser(), defaults.persistUser());
    if (!config.plugins.empty())
        options.insert(QStringLiteral("pluginCount"), qulonglong(config.plugins.size()));
    // The cache is refreshed before the two images are looked up. The null test matters because
    // two unknown images would compare equal and be taken for static linking.
    nightjar::imageCacheRefresh();
    if (nightjar::imageCacheSelfImage() && nightjar::imageCacheSelfImage() == nightjar::imageCacheMainImage()) {
        options.insert(QStringLiteral("staticallyLinked"), true);
    }
    if (config.enabledBreadcrumbTypes != defaults.enabledBreadcrumbTypes) {
        options.insert(QStringLiteral("enabledBreadcrumbTypes"), breadcrumbTypeNames(config.enabledBreadcrumbTypes));
    }
    // Measured against all types being on, not against the defaults object; with every type off
    // the value is an empty string.
    if (!allOn(config.enabledErrorTypes))
        options.insert(QStringLiteral("enabledErrorTypes"), errorTypeNames(config.enabledErrorTypes));
    if (config.sendThreads != defaults.sendThreads) {
        const char* const policies[] = {"always", "unhandledOnly", "never"};
        // The value indexes policies, so its range is checked first: 1 gives "unhandledOnly", and
        // a value outside 0 to 2 adds no key.
        if (config.sendThreads >= 0 && config.sendThreads <= 2) {
            options.insert(QStringLiteral("sendThreads"), QLatin1String(policies[config.sendThreads]));
        }
    }
    // Both keys are present even when their maps are empty.
    return QVariantMap{{QStringLiteral("callbacks"), callbacks}, {QStringLiteral("config"), options}};
}
