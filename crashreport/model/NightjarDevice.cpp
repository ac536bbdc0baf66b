/*
 * Turns a crash report or stored payload JSON into device descriptions, and descriptions back into
 * payload JSON. Both inputs fill the same optional fields: readFields takes keys named as
 * toDictionary writes them, while populateFields maps the report's own "system" names onto them.
 * The variant with state runs the matching base step first, then adds disk, memory, orientation
 * and time from its own keys. The two functions at the end build metadata maps directly and do not
 * go through these classes.
 */
#include "crashreport/model/NightjarDevice.h"

#include "crashreport/capture/NightjarRunContextRecord.h"
#include "crashreport/support/NightjarCollections.h"
#include "crashreport/support/NightjarPayloadHelpers.h"
#include "crashreport/support/NightjarRFC3339DateTool.h"
#include "crashreport/support/NightjarTextValues.h"

#include <QFile>
#include <QLocale>

namespace {

// Takes a value only when it is already held as one of these numeric types. A missing key arrives
// as an invalid QVariant and gives nothing, where a plain toULongLong() would give 0; a string
// such as "42" also gives nothing instead of being parsed.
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

std::optional<QString> NightjarDeviceManufacturer()
{
    QFile vendor(QStringLiteral("/sys/devices/virtual/dmi/id/sys_vendor"));
    if (!vendor.open(QIODevice::ReadOnly))
        return std::nullopt;
    // The kernel ends the text with a newline, so "Acme\n" becomes "Acme". A file holding only
    // white space counts as no manufacturer.
    const QString name = QString::fromUtf8(vendor.readAll()).trimmed();
    return name.isEmpty() ? std::nullopt : std::optional<QString>(name);
}

void NightjarDevice::readFields(const QVariantMap& json)
{
    // toBool() on a missing key would give false, so the key is tested first: unset means unknown,
    // and false means the payload said so.
    if (json.contains(QStringLiteral("jailbroken")))
        jailbroken = json.value(QStringLiteral("jailbroken")).toBool();
    id = nightjarTextValue(json.value(QStringLiteral("id")));
    locale = nightjarTextValue(json.value(QStringLiteral("locale")));
    manufacturer = nightjarTextValue(json.value(QStringLiteral("manufacturer")));
    model = nightjarTextValue(json.value(QStringLiteral("model")));
    modelNumber = nightjarTextValue(json.value(QStringLiteral("modelNumber")));
    osName = nightjarTextValue(json.value(QStringLiteral("osName")));
    osVersion = nightjarTextValue(json.value(QStringLiteral("osVersion")));
    // Anything but a map leaves runtimeVersions as it was, which is unset on a new device; toMap()
    // alone would turn it into an empty map that toDictionary then writes.
    if (json.value(QStringLiteral("runtimeVersions")).typeId() == QMetaType::QVariantMap) {
        runtimeVersions = json.value(QStringLiteral("runtimeVersions")).toMap();
    }
    totalMemory = number(json.value(QStringLiteral("totalMemory")));
}

NightjarDevice NightjarDevice::deserializeFromJson(const std::optional<QVariantMap>& json)
{
    // Without JSON the caller still gets a device, one with no field set.
    NightjarDevice device;
    if (json)
        device.readFields(*json);
    return device;
}

// Fills an object owned by the caller, so that the derived class can pass itself and add its own
// fields afterwards. It overwrites each base field except jailbroken, which keeps its value when
// the report has none.
void NightjarDevice::populateFields(NightjarDevice& device, const QVariantMap& report)
{
    const QVariantMap system = report.value(QStringLiteral("system")).toMap();
    if (system.contains(QStringLiteral("jailbroken")))
        device.jailbroken = system.value(QStringLiteral("jailbroken")).toBool();
    device.id = nightjarTextValue(system.value(QStringLiteral("device_app_hash")));
    // The names cross over here: the report's "machine" is the payload's model, and the report's
    // "model" is the payload's modelNumber.
    device.model = nightjarTextValue(system.value(QStringLiteral("machine")));
    device.modelNumber = nightjarTextValue(system.value(QStringLiteral("model")));
    device.osName = nightjarTextValue(system.value(QStringLiteral("system_name")));
    device.osVersion = nightjarTextValue(system.value(QStringLiteral("system_version")));
    device.totalMemory = number(NightjarValueForKeyPath(system, QStringLiteral("memory.size")));
    // Locale and manufacturer are read from the running system, not from the report, so they
    // describe the machine and settings at the time the report is converted.
    device.locale = QLocale::system().name();
    device.manufacturer = NightjarDeviceManufacturer();
    QVariantMap runtime;
    if (system.contains(QStringLiteral("os_version")))
        runtime.insert(QStringLiteral("osBuild"), system.value(QStringLiteral("os_version")));
    if (system.contains(QStringLiteral("clang_version"))) {
        runtime.insert(QStringLiteral("clangVersion"), system.value(QStringLiteral("clang_version")));
    }
    // Replaces whatever runtime versions the device held, and sets an empty map when the report
    // has neither key. Call appendRuntimeInfo only after this, or its entries are lost.
    device.runtimeVersions = runtime;
}

NightjarDevice NightjarDevice::deviceWithCrashReport(const QVariantMap& report)
{
    NightjarDevice device;
    populateFields(device, report);
    return device;
}

void NightjarDevice::appendRuntimeInfo(const QVariantMap& info)
{
    // Starts from an empty map when no versions are set, so entries can be added to any device.
    // Afterwards runtimeVersions is set even if info was empty.
    QVariantMap merged = runtimeVersions.value_or(QVariantMap());
    for (auto it = info.constBegin(); it != info.constEnd(); ++it)
        merged.insert(it.key(), it.value());
    runtimeVersions = merged;
}

QVariantMap NightjarDevice::toDictionary() const
{
    QVariantMap json;
    // These conditions test whether the optional holds a value, not the value itself: a jailbroken
    // of false and a totalMemory of 0 are both written.
    if (jailbroken)
        json.insert(QStringLiteral("jailbroken"), *jailbroken);
    nightjarInsertText(json, "id", id);
    nightjarInsertText(json, "locale", locale);
    nightjarInsertText(json, "manufacturer", manufacturer);
    nightjarInsertText(json, "model", model);
    nightjarInsertText(json, "modelNumber", modelNumber);
    nightjarInsertText(json, "osName", osName);
    nightjarInsertText(json, "osVersion", osVersion);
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
    device.orientation = nightjarTextValue(json.value(QStringLiteral("orientation")));
    // A missing or unparsable stamp leaves time unset, so toDictionary writes no "time" instead of
    // an invalid date.
    if (const std::optional<QString> stamp = nightjarTextValue(json.value(QStringLiteral("time")))) {
        const QDateTime parsed = NightjarRFC3339DateTool::dateFromString(*stamp);
        if (parsed.isValid())
            device.time = parsed;
    }
    return device;
}

NightjarDeviceWithState NightjarDeviceWithState::deviceWithCrashReport(const QVariantMap& report)
{
    NightjarDeviceWithState device;
    populateFields(device, report);
    // These paths start at the root of the report, unlike "memory.size" in populateFields, which
    // starts inside "system".
    device.orientation =
        nightjarTextValue(NightjarValueForKeyPath(report, QStringLiteral("user.state.deviceState.orientation")));
    device.freeMemory = number(NightjarValueForKeyPath(report, QStringLiteral("system.memory.free")));
    device.freeDisk = number(NightjarValueForKeyPath(report, QStringLiteral("system.disk.free")));
    // The time is the one recorded in the report, not the moment of conversion.
    if (const std::optional<QString> stamp =
            nightjarTextValue(NightjarValueForKeyPath(report, QStringLiteral("report.timestamp")))) {
        const QDateTime parsed = NightjarRFC3339DateTool::dateFromString(*stamp);
        if (parsed.isValid())
            device.time = parsed;
    }
    // Must follow populateFields, which replaces the runtime versions. Coming last, the client's
    // entries win: an "osBuild" given here replaces the one taken from "os_version".
    const QVariant extra = NightjarValueForKeyPath(report, QStringLiteral("user.state.device.extraRuntimeInfo"));
    if (extra.typeId() == QMetaType::QVariantMap)
        device.appendRuntimeInfo(extra.toMap());
    return device;
}

// Hides the base method, which is not virtual, so the static type decides: a call through a
// NightjarDevice reference leaves out the four state fields.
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
        json.insert(QStringLiteral("time"), NightjarRFC3339DateTool::stringFromDate(*time));
    return json;
}

QVariantMap NightjarDeviceMetadataFromSystemInfo(const QVariantMap& report)
{
    // The client's own entries come first and the ones below are inserted over them, so a
    // "timezone" or "simulator" set by the client loses to the value given here. Without client
    // state, toMap() gives an empty map to start from.
    QVariantMap metadata = NightjarValueForKeyPath(report, QStringLiteral("user.state.deviceState")).toMap();
    const QVariant zone = NightjarValueForKeyPath(report, QStringLiteral("system.time_zone"));
    if (zone.isValid())
        metadata.insert(QStringLiteral("timezone"), zone);
    const QVariant catalyst = NightjarValueForKeyPath(report, QStringLiteral("system.iOSSupportVersion"));
    if (catalyst.isValid())
        metadata.insert(QStringLiteral("macCatalystiOSVersion"), catalyst);
    metadata.insert(QStringLiteral("simulator"), false);
    metadata.insert(QStringLiteral("wordSize"), 64);
    return metadata;
}

QVariantMap NightjarDeviceMetadataFromRunContext(const NightjarRunContext& context)
{
    QVariantMap metadata;
    // A thermal state without a name adds no key, so the result may be empty.
    if (const std::optional<QString> name = NightjarThermalStateName(context.thermalState))
        metadata.insert(QStringLiteral("thermalState"), *name);
    return metadata;
}
