#pragma once

#include <QDateTime>
#include <QString>
#include <QVariantMap>

#include <optional>

struct NightjarRunContext;

// Where an event happened: the machine.
class NightjarDevice {
public:
    virtual ~NightjarDevice() = default;
    static NightjarDevice deserializeFromJson(const std::optional<QVariantMap>& json);
    static NightjarDevice deviceWithCrashReport(const QVariantMap& report);
    static void populateFields(NightjarDevice& device, const QVariantMap& report);
    QVariantMap toDictionary() const;
    // Adds entries to the runtime versions, replacing equal keys.
    void appendRuntimeInfo(const QVariantMap& info);

    std::optional<bool> jailbroken;
    std::optional<QString> id, locale, manufacturer, model, modelNumber, osName, osVersion;
    std::optional<QVariantMap> runtimeVersions;
    std::optional<qulonglong> totalMemory;

protected:
    void readFields(const QVariantMap& json);
};

// The machine with its state when the event happened.
class NightjarDeviceWithState : public NightjarDevice {
public:
    static NightjarDeviceWithState deviceFromJson(const QVariantMap& json);
    static NightjarDeviceWithState deviceWithCrashReport(const QVariantMap& report);
    QVariantMap toDictionary() const;

    std::optional<qulonglong> freeDisk, freeMemory;
    std::optional<QString> orientation;
    std::optional<QDateTime> time;
};

// The machine's maker from DMI, nothing when unreadable.
std::optional<QString> NightjarDeviceManufacturer();
// The "device" metadata section from a report's system information and client state.
QVariantMap NightjarDeviceMetadataFromSystemInfo(const QVariantMap& report);
QVariantMap NightjarDeviceMetadataFromRunContext(const NightjarRunContext& context);
