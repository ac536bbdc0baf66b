/*
 * Fills the description of an application from flat JSON, a crash report or the configuration, and
 * writes it out as a JSON map. readFields handles the flat form and populateFields the report's
 * "system" section; NightjarAppWithState reuses both and adds durations and flags. Call
 * setValuesFromConfiguration after populateFields, which assigns version and bundleVersion
 * unconditionally and would otherwise undo it. Two free functions pick further metadata from a
 * report and from the run context.
 */
#include "crashreport/model/NightjarApp.h"

#include "crashreport/capture/NightjarRunContextRecord.h"
#include "crashreport/model/NightjarConfiguration.h"
#include "crashreport/support/NightjarCollections.h"
#include "crashreport/support/NightjarTextValues.h"

#include <QVariantList>

namespace {

// Checks the stored type rather than whether a conversion is possible, so the text "12" is refused
// although QVariant could convert it.
bool isNumber(const QVariant& value)
{
    const int type = value.typeId();
    return type == QMetaType::LongLong || type == QMetaType::ULongLong || type == QMetaType::Int ||
           type == QMetaType::Double;
}

} // namespace

void NightjarApp::readFields(const QVariantMap& json)
{
    binaryArch = nightjarTextValue(json.value(QStringLiteral("binaryArch")));
    bundleVersion = nightjarTextValue(json.value(QStringLiteral("bundleVersion")));
    codeBundleId = nightjarTextValue(json.value(QStringLiteral("codeBundleId")));
    id = nightjarTextValue(json.value(QStringLiteral("id")));
    releaseStage = nightjarTextValue(json.value(QStringLiteral("releaseStage")));
    type = nightjarTextValue(json.value(QStringLiteral("type")));
    version = nightjarTextValue(json.value(QStringLiteral("version")));
    // Just the first entry is kept; a missing or empty list leaves dsymUuid as it was.
    const QVariantList uuids = json.value(QStringLiteral("dsymUUIDs")).toList();
    if (!uuids.isEmpty())
        dsymUuid = nightjarTextValue(uuids.first());
}

NightjarApp NightjarApp::deserializeFromJson(const std::optional<QVariantMap>& json)
{
    NightjarApp app;
    if (json)
        app.readFields(*json);
    return app;
}

// Leaves type and releaseStage as they are; setValuesFromConfiguration can supply them.
void NightjarApp::populateFields(NightjarApp& app, const QVariantMap& report,
                                 const std::optional<QString>& codeBundleId)
{
    const QVariantMap system = report.value(QStringLiteral("system")).toMap();
    app.id = nightjarTextValue(system.value(QStringLiteral("CFBundleIdentifier")));
    app.binaryArch = nightjarTextValue(system.value(QStringLiteral("binary_arch")));
    app.bundleVersion = nightjarTextValue(system.value(QStringLiteral("CFBundleVersion")));
    app.dsymUuid = nightjarTextValue(system.value(QStringLiteral("app_uuid")));
    app.version = nightjarTextValue(system.value(QStringLiteral("CFBundleShortVersionString")));
    const std::optional<QString> fromReport =
        nightjarTextValue(NightjarValueForKeyPath(report, QStringLiteral("user.state.app.codeBundleId")));
    // The id recorded in the report wins, and the argument serves when the report has none.
    app.codeBundleId = fromReport ? fromReport : codeBundleId;
}

QVariantMap NightjarApp::toDict() const
{
    QVariantMap json;
    nightjarInsertText(json, "binaryArch", binaryArch);
    nightjarInsertText(json, "bundleVersion", bundleVersion);
    nightjarInsertText(json, "codeBundleId", codeBundleId);
    // Written even without a UUID, then as an empty list, which readFields takes as no UUID.
    json.insert(QStringLiteral("dsymUUIDs"), dsymUuid ? QVariantList{*dsymUuid} : QVariantList{});
    nightjarInsertText(json, "id", id);
    nightjarInsertText(json, "releaseStage", releaseStage);
    nightjarInsertText(json, "type", type);
    nightjarInsertText(json, "version", version);
    return json;
}

NightjarAppWithState NightjarAppWithState::appFromJson(const QVariantMap& json)
{
    NightjarAppWithState app;
    app.readFields(json);
    // A duration that is missing or not a number leaves the field as it was instead of turning
    // into 0.
    if (isNumber(json.value(QStringLiteral("duration"))))
        app.duration = json.value(QStringLiteral("duration")).toLongLong();
    if (isNumber(json.value(QStringLiteral("durationInForeground")))) {
        app.durationInForeground = json.value(QStringLiteral("durationInForeground")).toLongLong();
    }
    // A missing inForeground is left alone, whereas a missing isLaunching below becomes false and
    // is therefore written by toDict.
    if (json.contains(QStringLiteral("inForeground")))
        app.inForeground = json.value(QStringLiteral("inForeground")).toBool();
    app.isLaunching = json.value(QStringLiteral("isLaunching")).toBool();
    return app;
}

NightjarAppWithState NightjarAppWithState::appWithDictionary(const QVariantMap& report,
                                                             const std::optional<QString>& codeBundleId)
{
    NightjarAppWithState app;
    const QVariantMap stats = NightjarValueForKeyPath(report, QStringLiteral("system.application_stats")).toMap();
    // 64-bit milliseconds: a desktop application runs for weeks, past a 32-bit count's 24.8 days.
    const qint64 foreground = qint64(stats.value(QStringLiteral("active_time_since_launch")).toDouble() * 1000);
    const qint64 background = qint64(stats.value(QStringLiteral("background_time_since_launch")).toDouble() * 1000);
    // Seconds have become whole milliseconds with any fraction cut off: 12.5 s active and 3.25 s
    // in the background give 12500 and 3250, so the duration is 15750. Missing statistics count as
    // 0.
    app.durationInForeground = foreground;
    app.duration = foreground + background;
    app.inForeground = stats.value(QStringLiteral("application_in_foreground")).toBool();
    app.isLaunching = NightjarValueForKeyPath(report, QStringLiteral("user.isLaunching")).toBool();
    populateFields(app, report, codeBundleId);
    return app;
}

QVariantMap NightjarAppWithState::toDict() const
{
    QVariantMap json = NightjarApp::toDict();
    // These checks ask whether a value is present, not what it is, so a duration of 0 or a false
    // flag is still written.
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

QVariantMap NightjarAppMetadataFromSystemInfo(const QVariantMap& report)
{
    QVariantMap metadata;
    // Values keep the type they have in the report, and a key that is absent there is left out of
    // the metadata.
    const QVariant name = NightjarValueForKeyPath(report, QStringLiteral("system.CFBundleExecutable"));
    if (name.isValid())
        metadata.insert(QStringLiteral("name"), name);
    const QVariant rosetta = NightjarValueForKeyPath(report, QStringLiteral("system.proc_translated"));
    if (rosetta.isValid())
        metadata.insert(QStringLiteral("runningOnRosetta"), rosetta);
    return metadata;
}

QVariantMap NightjarAppMemoryMetadataFromRunContext(const NightjarRunContext& context)
{
    QVariantMap metadata;
    // With a limit of 0 neither figure is written. With any other limit, free memory is written
    // even when it is 0, so exhausted memory still shows.
    if (context.memoryLimit != 0) {
        metadata.insert(QStringLiteral("freeMemory"), qulonglong(context.memoryAvailable));
        metadata.insert(QStringLiteral("memoryLimit"), qulonglong(context.memoryLimit));
    }
    if (context.memoryFootprint != 0)
        metadata.insert(QStringLiteral("memoryUsage"), qulonglong(context.memoryFootprint));
    return metadata;
}

// Configured values replace those already present, and one that is not configured leaves its field
// alone.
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
