/*
 * Checks the system description that goes into reports against values read independently from
 * uname(), and against text patterns where the value differs by machine or build. The same device
 * hash has to come out of three routes: the direct call, the info map and the JSON text made for
 * the crash context. The remaining tests cover the fixed table of processor names and the answers
 * for unknown input.
 */
#include "crashreport/model/NightjarSystemInfo.h"

#include "crashreport/support/NightjarJSON.h"

#include <QRegularExpression>
#include <gtest/gtest.h>
#include <sys/utsname.h>

#include <cstdlib>

namespace {

TEST(NightjarSystemInfo, EveryKeyWithItsLinuxValue)
{
    const QVariantMap info = NightjarSystemInfo::systemInfo(NightjarBundleInfo());
    for (const char* key :
         {"clang_version", "system_name", "system_version", "machine", "model", "os_version", "CFBundleIdentifier",
          "CFBundleName", "CFBundleExecutable", "app_uuid", "cpu_arch", "binary_arch", "device_app_hash", "jailbroken",
          "time_zone", "memory", "disk", "application_stats"}) {
        EXPECT_TRUE(info.contains(key)) << key;
    }
    // Absent altogether, as opposed to jailbroken, which is present with the value false.
    EXPECT_FALSE(info.contains("proc_translated"));
    EXPECT_EQ(info.value("jailbroken"), false);
    utsname names{};
    uname(&names);
    EXPECT_EQ(info.value("machine").toString(), names.machine);
    EXPECT_EQ(info.value("os_version").toString(), names.release);
#if defined(__x86_64__)
    EXPECT_EQ(info.value("cpu_arch").toString(), "x86_64");
#endif
    EXPECT_EQ(info.value("CFBundleName").toString(), "crashreport_tests");
    // The pattern demands upper-case hex in groups of 8, 4, 4, 4 and 12 digits, so a lower-case
    // UUID would fail.
    EXPECT_TRUE(QRegularExpression("^[0-9A-F]{8}(-[0-9A-F]{4}){3}-[0-9A-F]{12}$")
                    .match(info.value("app_uuid").toString())
                    .hasMatch());
    EXPECT_GT(info.value("memory").toMap().value("size").toULongLong(), 0u);
    EXPECT_TRUE(info.value("application_stats").toMap().contains("active_time_since_launch"));
}

TEST(NightjarSystemInfo, DeviceIdentifierIsStable)
{
    // Forty lower-case hex digits, or 20 bytes. Repeating the call must give the same text, since
    // a changing value would make one device look like several.
    const QString hash = NightjarSystemInfo::deviceAndAppHash({});
    EXPECT_TRUE(QRegularExpression("^[0-9a-f]{40}$").match(hash).hasMatch()) << hash.toStdString();
    EXPECT_EQ(NightjarSystemInfo::deviceAndAppHash({}), hash);
    EXPECT_EQ(NightjarSystemInfo::systemInfo(NightjarBundleInfo()).value("device_app_hash").toString(), hash);
}

TEST(NightjarSystemInfo, ProcessorNames)
{
    // The first number picks the family and the second the variant: 0x100000C gives arm64e for 2
    // but arm64 for 0. An unknown family, or an unlisted variant such as 7 of family 12, gives an
    // empty string.
    EXPECT_EQ(NightjarSystemInfo::processorName(0x1000007, 3), "x86_64");
    EXPECT_EQ(NightjarSystemInfo::processorName(0x100000C, 2), "arm64e");
    EXPECT_EQ(NightjarSystemInfo::processorName(0x100000C, 0), "arm64");
    EXPECT_EQ(NightjarSystemInfo::processorName(12, 11), "armv7s");
    EXPECT_EQ(NightjarSystemInfo::processorName(12, 7), "");
    EXPECT_EQ(NightjarSystemInfo::processorName(7, 3), "x86");
    EXPECT_EQ(NightjarSystemInfo::processorName(99, 0), "");
    EXPECT_EQ(NightjarSystemInfo::stringSysctl("kern.no.such"), "");
}

TEST(NightjarSystemInfo, JSONForTheCrashContext)
{
    // The caller owns the returned C string and releases it with free(). QByteArray copies the
    // text and parsing is finished before that, so nothing refers to the buffer afterwards.
    char* json = NightjarSystemInfo::systemInfoJSONForCrashContext(NightjarBundleInfo());
    ASSERT_NE(json, nullptr);
    const std::optional<QVariantMap> parsed = NightjarJSONDictionaryFromData(QByteArray(json));
    free(json);
    ASSERT_TRUE(parsed);
    EXPECT_EQ(parsed->value("device_app_hash"), NightjarSystemInfo::deviceAndAppHash({}));
    EXPECT_FALSE(NightjarIsRunningInAppExtension());
}

} // namespace
