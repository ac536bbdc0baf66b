/*
 * Builds device descriptions from two sources, stored JSON and a crash report, and turns them back
 * into JSON. Both factories of the base type start from an empty device and fill its optional
 * fields through shared helpers, readFields for JSON and populateFields for a report. The variant
 * with state calls the same helpers first, then adds free disk, free memory, orientation and time.
 * Two free functions at the end gather loose metadata from a report or a run context instead.
 */
#include "crashreport/NightjarDevice.h"

#include "crashreport/NJCollections.h"
#include "crashreport/NJPayloadHelpers.h"
#include "crashreport/NJRunContextRecord.h"
#include "crashreport/NJTextValues.h"
#include "crashreport/NJ_RFC3339DateTool.h"

#include <QFile>
#include <QLocale>

namespace {

// Lets through just the four types tested, so a missing value or a numeric string such as "1024"
// gives nullopt instead of passing for a real 0 or 1024. Qt's JSON conversion yields Double for
// numbers it cannot hold as integers.
std::optional<qulonglong> number(const QVariant& value)
{
    const int type = value.typeId();
    if (type == QMetaType::LongLong || type == QMetaType::ULongLong || type == QMetaType::Int ||
        type == QMetaType::Double) {
        return value.toULongLong();
    }
    return std::nullopt;
}

} // namespace

// The kernel ends this sysfs text with a newline, hence the trim; an unreadable or blank file
// gives nullopt.
std::optional<QString> NJDeviceManufacturer()
{
    QFile vendor(QStringLiteral("/sys/devices/virtual/dmi/id/sys_vendor"));
    if (!vendor.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QString name = QString::fromUtf8(vendor.readAll()).trimmed();
    return name.isEmpty() ? std::nullopt : std::optional<QString>(name);
}

// A missing jailbroken or runtimeVersions leaves the field as it was, whereas a missing
// totalMemory resets it.
void NightjarDevice::readFields(const QVariantMap& json)
{
    if (json.contains(QStringLiteral("jailbroken")))
        jailbroken = json.value(QStringLiteral("jailbroken")).toBool();
    id = njTextValue(json.value(QStringLiteral("id")));
    locale = njTextValue(json.value(QStringLiteral("locale")));
    manufacturer = njTextValue(json.value(QStringLiteral("manufacturer")));
    model = njTextValue(json.value(QStringLiteral("model")));
    modelNumber = njTextValue(json.value(QStringLiteral("modelNumber")));
    osName = njTextValue(json.value(QStringLiteral("osName")));
    osVersion = njTextValue(json.value(QStringLiteral("osVersion")));
    // toMap turns a value of an unrelated type into an empty map, which would then count as set
    // and be written out.
    if (json.value(QStringLiteral("runtimeVersions")).typeId() == QMetaType::QVariantMap) {
        runtimeVersions = json.value(QStringLiteral("runtimeVersions")).toMap();
    }
    totalMemory = number(json.value(QStringLiteral("totalMemory")));
}

NightjarDevice NightjarDevice::deserializeFromJson(const std::optional<QVariantMap>& json)
{
    NightjarDevice device;
    if (json)
        device.readFields(*json);
    return device;
}

// A report without a system section acts as an empty map here, yet locale and manufacturer are
// still looked up, since they come from the running machine. The names shift on the way: machine
// becomes model, and model becomes modelNumber.
void NightjarDevice::populateFields(NightjarDevice& device, const QVariantMap& report)
{
    const QVariantMap system = report.value(QStringLiteral("system")).toMap();
    if (system.contains(QStringLiteral("jailbroken")))
        device.jailbroken = system.value(QStringLiteral("jailbroken")).toBool();
    device.id = njTextValue(system.value(QStringLiteral("device_app_hash")));
    device.model = njTextValue(system.value(QStringLiteral("machine")));
    device.modelNumber = njTextValue(system.value(QStringLiteral("model")));
    device.osName = njTextValue(system.value(QStringLiteral("system_name")));
    device.osVersion = njTextValue(system.value(QStringLiteral("system_version")));
    device.totalMemory = number(NJValueForKeyPath(system, QStringLiteral("memory.size")));
    device.locale = QLocale::system().name();
    device.manufacturer = NJDeviceManufacturer();
    QVariantMap runtime;
    if (system.contains(QStringLiteral("os_version")))
        runtime.insert(QStringLiteral("osBuild"), system.value(QStringLiteral("os_version")));
    if (system.contains(QStringLiteral("clang_version"))) {
        runtime.insert(QStringLiteral("clangVersion"), system.value(QStringLiteral("clang_version")));
    }
    // Assigned even when empty, so a device built from a report has runtimeVersions set, and
    // whatever was there before is replaced.
    device.runtimeVersions = runtime;
}

NightjarDevice NightjarDevice::deviceWithTalonReport(const QVariantMap& report)
{
    NightjarDevice device;
    populateFields(device, report);
    return device;
}

// Entries of info win over those with the same key: {osBuild: a} joined with {osBuild: b, x: 1}
// gives {osBuild: b, x: 1}. Unset versions count as an empty map.
void NightjarDevice::appendRuntimeInfo(const QVariantMap& info)
{
    QVariantMap merged = runtimeVersions.value_or(QVariantMap());
    for (auto it = info.constBegin(); it != info.constEnd(); ++it)
        merged.insert(it.key(), it.value());
    runtimeVersions = merged;
}

QVariantMap NightjarDevice::toDictionary() const
{
    QVariantMap json;
    // Tests whether a value is present, not what it is, so a known false is still written.
    if (jailbroken)
        json.insert(QStringLiteral("jailbroken"), *jailbroken);
    njInsertText(json, "id", id);
    njInsertText(json, "locale", locale);
    njInsertText(json, "manufacturer", manufacturer);
    njInsertText(json, "model", model);
    njInsertText(json, "modelNumber", modelNumber);
    njInsertText(json, "osName", osName);
    njInsertText(json, "osVersion", osVersion);
    if (runtimeVersions)
        json.insert(QStringLiteral("runtimeVersions"), *runtimeVersions);
    if (totalMemory)
        json.insert(QStringLiteral("totalMemory"), *totalMemory);
    return json;
}

NightjarDeviceWithState NightjarDeviceWithState::deviceFromJson(const QVariantMap& json)
{
    NightjarDeviceWithState device;
    device.readFields(json);
    device.freeDisk = number(json.value(QStringLiteral("freeDisk")));
    device.freeMemory = number(json.value(QStringLiteral("freeMemory")));
    device.orientation = njTextValue(json.value(QStringLiteral("orientation")));
    if (const std::optional<QString> stamp = njTextValue(json.value(QStringLiteral("time")))) {
        const QDateTime parsed = NJ_RFC3339DateTool::dateFromString(*stamp);
        // An unreadable time leaves the field unset, so toDictionary omits the key instead of
        // formatting an invalid date.
        if (parsed.isValid())
            device.time = parsed;
    }
    return device;
}

NightjarDeviceWithState NightjarDeviceWithState::deviceWithTalonReport(const QVariantMap& report)
{
    NightjarDeviceWithState device;
    populateFields(device, report);
    device.orientation = njTextValue(NJValueForKeyPath(report, QStringLiteral("user.state.deviceState.orientation")));
    device.freeMemory = number(NJValueForKeyPath(report, QStringLiteral("system.memory.free")));
    device.freeDisk = number(NJValueForKeyPath(report, QStringLiteral("system.disk.free")));
    if (const std::optional<QString> stamp =
            njTextValue(NJValueForKeyPath(report, QStringLiteral("report.timestamp")))) {
        const QDateTime parsed = NJ_RFC3339DateTool::dateFromString(*stamp);
        if (parsed.isValid())
            device.time = parsed;
    }
    // Must follow populateFields, which replaces runtimeVersions whole and would drop these
    // extras; an extra named osBuild overrides the report's.
    const QVariant extra = NJValueForKeyPath(report, QStringLiteral("user.state.device.extraRuntimeInfo"));
    if (extra.typeId() == QMetaType::QVariantMap)
        device.appendRuntimeInfo(extra.toMap());
    return device;
}

QVariantMap NightjarDeviceWithState::toDictionary() const
{
    QVariantMap json = NightjarDevice::toDictionary();
    if (freeDisk)
        json.insert(QStringLiteral("freeDisk"), *freeDisk);
    if (freeMemory)
        json.insert(QStringLiteral("freeMemory"), *freeMemory);
    if (orientation)
        json.insert(QStringLiteral("orientation"), *orientation);
    if (time)
        json.insert(QStringLiteral("time"), NJ_RFC3339DateTool::stringFromDate(*time));
    return json;
}

QVariantMap NJDeviceMetadataFromSystemInfo(const QVariantMap& report)
{
    // The whole deviceState map is the base, or an empty one if it is absent; the inserts below
    // replace entries of the same name, so simulator and wordSize end up with the fixed values.
    QVariantMap metadata = NJValueForKeyPath(report, QStringLiteral("user.state.deviceState")).toMap();
    const QVariant zone = NJValueForKeyPath(report, QStringLiteral("system.time_zone"));
    if (zone.isValid())
        metadata.insert(QStringLiteral("timezone"), zone);
    const QVariant catalyst = NJValueForKeyPath(report, QStringLiteral("system.iOSSupportVersion"));
    if (catalyst.isValid())
        metadata.insert(QStringLiteral("macCatalystiOSVersion"), catalyst);
    metadata.insert(QStringLiteral("simulator"), false);
    metadata.insert(QStringLiteral("wordSize"), 64);
    return metadata;
}

QVariantMap NJDeviceMetadataFromRunContext(const NJRunContext& context)
{
    QVariantMap metadata;
    // A state without a name adds no key, leaving the map empty.
    if (const std::optional<QString> name = NJThermalStateName(context.thermalState))
        metadata.insert(QStringLiteral("thermalState"), *name);
    return metadata;
}
