#include "crashreport/NightjarApp.h"

#include "crashreport/NJCollections.h"
#include "crashreport/NJRunContextRecord.h"
#include "crashreport/NJTextValues.h"
#include "crashreport/NightjarConfiguration.h"

#include <QVariantList>

namespace {

bool isNumber(const QVariant& value)
{
    const int type = value.typeId();
    return type == QMetaType::LongLong || type == QMetaType::ULongLong || type == QMetaType::Int ||
           type == QMetaType::Double;
}

} // namespace

void NightjarApp::readFields(const QVariantMap& json)
{
    binaryArch = njTextValue(json.value(QStringLiteral("binaryArch")));
    bundleVersion = njTextValue(json.value(QStringLiteral("bundleVersion")));
    codeBundleId = njTextValue(json.value(QStringLiteral("codeBundleId")));
    id = njTextValue(json.value(QStringLiteral("id")));
    releaseStage = njTextValue(json.value(QStringLiteral("releaseStage")));
    type = njTextValue(json.value(QStringLiteral("type")));
    version = njTextValue(json.value(QStringLiteral("version")));
    const QVariantList uuids = json.value(QStringLiteral("dsymUUIDs")).toList();
    if (!uuids.isEmpty())
        dsymUuid = njTextValue(uuids.first());
}

NightjarApp NightjarApp::deserializeFromJson(const std::optional<QVariantMap>& json)
{
    NightjarApp app;
    if (json)
        app.readFields(*json);
    return app;
}

void NightjarApp::populateFields(NightjarApp& app, const QVariantMap& report,
                                 const std::optional<QString>& codeBundleId)
{
    const QVariantMap system = report.value(QStringLiteral("system")).toMap();
    app.id = njTextValue(system.value(QStringLiteral("CFBundleIdentifier")));
    app.binaryArch = njTextValue(system.value(QStringLiteral("binary_arch")));
    app.bundleVersion = njTextValue(system.value(QStringLiteral("CFBundleVersion")));
    app.dsymUuid = njTextValue(system.value(QStringLiteral("app_uuid")));
    app.version = njTextValue(system.value(QStringLiteral("CFBundleShortVersionString")));
    const std::optional<QString> fromReport =
        njTextValue(NJValueForKeyPath(report, QStringLiteral("user.state.app.codeBundleId")));
    app.codeBundleId = fromReport ? fromReport : codeBundleId;
}

QVariantMap NightjarApp::toDict() const
{
    QVariantMap json;
    njInsertText(json, "binaryArch", binaryArch);
    njInsertText(json, "bundleVersion", bundleVersion);
    njInsertText(json, "codeBundleId", codeBundleId);
    json.insert(QStringLiteral("dsymUUIDs"), dsymUuid ? QVariantList{*dsymUuid} : QVariantList{});
    njInsertText(json, "id", id);
    njInsertText(json, "releaseStage", releaseStage);
    njInsertText(json, "type", type);
    njInsertText(json, "version", version);
    return json;
}

NightjarAppWithState NightjarAppWithState::appFromJson(const QVariantMap& json)
{
    NightjarAppWithState app;
    app.readFields(json);
    if (isNumber(json.value(QStringLiteral("duration"))))
        app.duration = json.value(QStringLiteral("duration")).toLongLong();
    if (isNumber(json.value(QStringLiteral("durationInForeground")))) {
        app.durationInForeground = json.value(QStringLiteral("durationInForeground")).toLongLong();
    }
    if (json.contains(QStringLiteral("inForeground")))
        app.inForeground = json.value(QStringLiteral("inForeground")).toBool();
    app.isLaunching = json.value(QStringLiteral("isLaunching")).toBool();
    return app;
}

NightjarAppWithState NightjarAppWithState::appWithDictionary(const QVariantMap& report,
                                                             const std::optional<QString>& codeBundleId)
{
    NightjarAppWithState app;
    const QVariantMap stats = NJValueForKeyPath(report, QStringLiteral("system.application_stats")).toMap();
    // 64-bit milliseconds: a desktop application runs for weeks, past a 32-bit count's 24.8 days.
    const qint64 foreground = qint64(stats.value(QStringLiteral("active_time_since_launch")).toDouble() * 1000);
    const qint64 background = qint64(stats.value(QStringLiteral("background_time_since_launch")).toDouble() * 1000);
    app.durationInForeground = foreground;
    app.duration = foreground + background;
    app.inForeground = stats.value(QStringLiteral("application_in_foreground")).toBool();
    app.isLaunching = NJValueForKeyPath(report, QStringLiteral("user.isLaunching")).toBool();
    populateFields(app, report, codeBundleId);
    return app;
}

QVariantMap NightjarAppWithState::toDict() const
{
    QVariantMap json = NightjarApp::toDict();
    if (duration)
        json.insert(QStringLiteral("duration"), *duration);
    if (durationInForeground)
        json.insert(QStringLiteral("durationInForeground"), *durationInForeground);
    if (inForeground)
        json.insert(QStringLiteral("inForeground"), *inForeground);
    if (isLaunching)
        json.insert(QStringLiteral("isLaunching"), *isLaunching);
    return json;
}

QVariantMap NJAppMetadataFromSystemInfo(const QVariantMap& report)
{
    QVariantMap metadata;
    const QVariant name = NJValueForKeyPath(report, QStringLiteral("system.CFBundleExecutable"));
    if (name.isValid())
        metadata.insert(QStringLiteral("name"), name);
    const QVariant rosetta = NJValueForKeyPath(report, QStringLiteral("system.proc_translated"));
    if (rosetta.isValid())
        metadata.insert(QStringLiteral("runningOnRosetta"), rosetta);
    return metadata;
}

QVariantMap NJAppMemoryMetadataFromRunContext(const NJRunContext& context)
{
    QVariantMap metadata;
    if (context.memoryLimit != 0) {
        metadata.insert(QStringLiteral("freeMemory"), qulonglong(context.memoryAvailable));
        metadata.insert(QStringLiteral("memoryLimit"), qulonglong(context.memoryLimit));
    }
    if (context.memoryFootprint != 0)
        metadata.insert(QStringLiteral("memoryUsage"), qulonglong(context.memoryFootprint));
    return metadata;
}

void NightjarApp::setValuesFromConfiguration(const NightjarConfiguration& configuration)
{
    if (configuration.appType)
        type = configuration.appType;
    if (configuration.appVersion)
        version = configuration.appVersion;
    if (configuration.bundleVersion)
        bundleVersion = configuration.bundleVersion;
    if (configuration.releaseStage)
        releaseStage = configuration.releaseStage;
}
