#pragma once

#include <QString>
#include <QVariantMap>

#include <optional>

struct NightjarRunContext;
class NightjarConfiguration;

// Where an event happened: the application.
class NightjarApp {
public:
    virtual ~NightjarApp() = default;
    static NightjarApp deserializeFromJson(const std::optional<QVariantMap>& json);
    // From a crash report's "system" section; the code bundle id from the report's
    // "user.state.app.codeBundleId", else the given one.
    static void populateFields(NightjarApp& app, const QVariantMap& report, const std::optional<QString>& codeBundleId);
    QVariantMap toDict() const;
    // The configuration's app type, app version, bundle version and release stage, each only
    // when the configuration has one.
    void setValuesFromConfiguration(const NightjarConfiguration& configuration);

    std::optional<QString> binaryArch, bundleVersion, codeBundleId, dsymUuid, id, releaseStage, type, version;

protected:
    void readFields(const QVariantMap& json);
};

// The application with its state when the event happened.
class NightjarAppWithState : public NightjarApp {
public:
    static NightjarAppWithState appFromJson(const QVariantMap& json);
    // Durations from the report's "system"."application_stats", in 64-bit milliseconds.
    static NightjarAppWithState appWithDictionary(const QVariantMap& report,
                                                  const std::optional<QString>& codeBundleId);
    QVariantMap toDict() const;

    std::optional<qint64> duration;             // milliseconds
    std::optional<qint64> durationInForeground; // milliseconds
    std::optional<bool> inForeground;
    std::optional<bool> isLaunching;
};

// The "app" metadata section from a report's system information.
QVariantMap NightjarAppMetadataFromSystemInfo(const QVariantMap& report);
// Memory figures of a run-context record: "freeMemory" and "memoryLimit" when there is a limit,
// "memoryUsage" when the footprint is known.
QVariantMap NightjarAppMemoryMetadataFromRunContext(const NightjarRunContext& context);
