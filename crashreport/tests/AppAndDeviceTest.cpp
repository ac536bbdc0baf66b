/*
 * Checks how the app and device models are filled from a crash report, a configuration and a run
 * context, and what they write as JSON. The report helper supplies one nested report whose running
 * times vary; the tests read models from it, compare key sets and values, and pass the JSON back
 * through the model to see that nothing is lost.
 */
#include "crashreport/model/NightjarApp.h"
#include "crashreport/model/NightjarDevice.h"

#include "crashreport/capture/NightjarRunContextRecord.h"
#include "crashreport/model/NightjarConfiguration.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// Both times are in seconds, while the model's durations are expected in milliseconds. The three
// top-level entries hold the system data, the state recorded by the app and the time of the
// report.
QVariantMap report(double active, double background)
{
    return {{"system", QVariantMap{{"CFBundleIdentifier", "com.velmo.Kestrin"},
                                   {"binary_arch", "x86_64"},
                                   {"CFBundleVersion", "12"},
                                   {"app_uuid", "UUID"},
                                   {"CFBundleShortVersionString", "1.2"},
                                   {"jailbroken", false},
                                   {"device_app_hash", "hash"},
                                   {"machine", "x86_64"},
                                   {"model", "Box"},
                                   {"system_name", "Debian"},
                                   {"system_version", "12"},
                                   {"os_version", "6.1"},
                                   {"clang_version", "12.2"},
                                   {"memory", QVariantMap{{"size", 1000}, {"free", 10}}},
                                   {"disk", QVariantMap{{"free", 20}}},
                                   {"time_zone", "UTC"},
                                   {"application_stats", QVariantMap{{"active_time_since_launch", active},
                                                                     {"background_time_since_launch", background},
                                                                     {"application_in_foreground", true}}}}},
            {"user", QVariantMap{{"isLaunching", true},
                                 {"state", QVariantMap{{"deviceState", QVariantMap{{"orientation", "up"}}}}}}},
            {"report", QVariantMap{{"timestamp", "2023-01-02T03:04:05.000Z"}}}};
}

TEST(App, DurationsFromACrashReport)
{
    const NightjarAppWithState app = NightjarAppWithState::appWithDictionary(report(1.2345, 2), QString("bundle"));
    // 1.2345 s is 1234.5 ms, and the fraction is dropped, not rounded up. The total adds the 2 s
    // in the background: 3234.
    EXPECT_EQ(app.durationInForeground, 1234);
    EXPECT_EQ(app.duration, 3234);
    EXPECT_EQ(app.isLaunching, true);
    EXPECT_EQ(app.codeBundleId, QString("bundle"));
    // Thirty days of running: past what a 32-bit count of milliseconds holds.
    EXPECT_EQ(NightjarAppWithState::appWithDictionary(report(2'592'000, 0), std::nullopt).durationInForeground,
              2'592'000'000);
    // QVariantMap returns its keys sorted, so the expected list has to be in that order. Fields
    // that the report does not set, such as releaseStage, leave no key behind.
    EXPECT_EQ(app.toDict().keys(),
              (QStringList{"binaryArch", "bundleVersion", "codeBundleId", "dsymUUIDs", "duration",
                           "durationInForeground", "id", "inForeground", "isLaunching", "version"}));
    // The single app_uuid of the report becomes a list with one element.
    EXPECT_EQ(app.toDict().value("dsymUUIDs").toList(), QVariantList{"UUID"});
    EXPECT_EQ(NightjarAppWithState::appFromJson(app.toDict()).toDict(), app.toDict());
    // An app with nothing set still writes dsymUUIDs, as an empty list, while its other fields are
    // left out.
    EXPECT_EQ(NightjarApp().toDict(), (QVariantMap{{"dsymUUIDs", QVariantList{}}}));
    EXPECT_EQ(NightjarAppMetadataFromSystemInfo({{"system", QVariantMap{{"CFBundleExecutable", "kestrin"}}}}),
              (QVariantMap{{"name", "kestrin"}}));
}

TEST(App, ValuesFromTheConfiguration)
{
    NightjarApp app;
    app.releaseStage = "beta";
    app.version = "1";
    NightjarConfiguration config(QString("key"));
    // An unset value in the configuration must not erase what the app already has, so "beta"
    // survives, whereas the configured version "2" replaces "1".
    config.releaseStage.reset();
    config.appVersion = "2";
    app.setValuesFromConfiguration(config);
    EXPECT_EQ(app.releaseStage, QString("beta"));
    EXPECT_EQ(app.version, QString("2"));
    // Neither the app nor the configuration was given a type here; "linux" is the value expected
    // without one.
    EXPECT_EQ(app.type, QString("linux"));
}

TEST(Device, FromACrashReportAndJson)
{
    const NightjarDeviceWithState device = NightjarDeviceWithState::deviceWithCrashReport(report(1, 1));
    QStringList expected{"freeDisk",        "freeMemory",  "id",          "jailbroken", "locale",
                         "model",           "modelNumber", "orientation", "osName",     "osVersion",
                         "runtimeVersions", "time",        "totalMemory"};
    // The manufacturer is not available on each machine, so the key is expected just when the
    // function returns one. It is appended at the end, which is why the list is sorted before it
    // is compared with the map's keys.
    if (NightjarDeviceManufacturer())
        expected.append("manufacturer");
    expected.sort();
    EXPECT_EQ(device.toDictionary().keys(), expected);
    EXPECT_EQ(device.toDictionary().value("runtimeVersions"),
              (QVariantMap{{"osBuild", "6.1"}, {"clangVersion", "12.2"}}));
    // Taken from the timestamp in the "report" section, so the time is that of the crash and not
    // of the conversion.
    EXPECT_EQ(device.toDictionary().value("time"), "2023-01-02T03:04:05.000Z");
    EXPECT_EQ(NightjarDeviceWithState::deviceFromJson(device.toDictionary()).toDictionary(), device.toDictionary());

    NightjarDeviceWithState timeless = device;
    // Changes a copy, so the device compared above stays as it was.
    timeless.time.reset();
    EXPECT_FALSE(timeless.toDictionary().contains("time"));
    timeless.appendRuntimeInfo({{"osBuild", "7"}, {"extra", "x"}});
    // The new entries are merged: osBuild is replaced, clangVersion stays and extra is added.
    EXPECT_EQ(timeless.runtimeVersions, (QVariantMap{{"osBuild", "7"}, {"clangVersion", "12.2"}, {"extra", "x"}}));

    const QVariantMap metadata = NightjarDeviceMetadataFromSystemInfo(report(1, 1));
    // The orientation lies deep in the user state and the timezone in the system section.
    // simulator and wordSize have no entry of their own in the report.
    EXPECT_EQ(metadata,
              (QVariantMap{{"orientation", "up"}, {"timezone", "UTC"}, {"simulator", false}, {"wordSize", 64}}));
    NightjarRunContext context;
    // The zeroed record gives a known start: thermal state 0 is "nominal", and the memory fields
    // count as not set.
    memset(&context, 0, sizeof context);
    EXPECT_EQ(NightjarDeviceMetadataFromRunContext(context), (QVariantMap{{"thermalState", "nominal"}}));
    context.memoryFootprint = 5;
    // Limit and available memory are still zero here, and are expected to be left out instead of
    // being reported as 0.
    EXPECT_EQ(NightjarAppMemoryMetadataFromRunContext(context), (QVariantMap{{"memoryUsage", 5}}));
    context.memoryLimit = 9;
    context.memoryAvailable = 4;
    EXPECT_EQ(NightjarAppMemoryMetadataFromRunContext(context),
              (QVariantMap{{"memoryUsage", 5}, {"freeMemory", 4}, {"memoryLimit", 9}}));
}

} // namespace
