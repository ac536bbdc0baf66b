/*
 * Gathers a description of the machine, the application and the process's current state into one
 * map, and can turn it into JSON text for the crash context. Facts about the machine are collected
 * once and kept; each call copies them, then adds the application's names and fresh values for
 * time zone, memory, disk and activity. Free memory comes from the run-context record, so it is
 * zero until that has been initialized. Values that cannot be found are left out in some cases and
 * empty or zero in others, so readers must allow for both.
 */
#include "crashreport/model/NightjarSystemInfo.h"

#include "crashreport/capture/CrashContext.h"
#include "crashreport/capture/ImageCache.h"
#include "crashreport/capture/SystemQueries.h"
#include "crashreport/model/NightjarBundle.h"
#include "crashreport/model/NightjarOsRelease.h"
#include "crashreport/model/NightjarRunContext.h"
#include "crashreport/support/NightjarJSON.h"
#include "crashreport/support/NightjarLog.h"
#include "crashreport/support/NightjarPayloadHelpers.h"
#include "walletcrypto/Sha1.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTextStream>

#include <ctime>
#include <mutex>
#include <sys/statvfs.h>
#include <sys/sysinfo.h>

namespace {

// The 16 bytes give 32 upper-case hex digits, cut into groups of 8, 4, 4, 4 and 12.
QString uuidText(const uint8_t* uuid)
{
    const QString hex = QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(uuid), 16).toHex().toUpper());
    return QStringLiteral("%1-%2-%3-%4-%5")
        .arg(hex.mid(0, 8), hex.mid(8, 4), hex.mid(12, 4), hex.mid(16, 4), hex.mid(20));
}

QString runningProcessorName()
{
    return NightjarSystemInfo::processorName(nightjar::sysctlIntForName("hw.cputype"),
                                             nightjar::sysctlIntForName("hw.cpusubtype"));
}

// The machine's facts, which do not change while the process runs.
QVariantMap buildCache()
{
    QVariantMap info;
    info.insert(QStringLiteral("clang_version"), QStringLiteral(__VERSION__));
    const NightjarOsRelease release = nightjarReadOsRelease(QStringLiteral("/etc/os-release"));
    // An absent value leaves its key out, so a report without it differs from one where the file
    // gives an empty name.
    if (release.name)
        info.insert(QStringLiteral("system_name"), *release.name);
    if (release.version)
        info.insert(QStringLiteral("system_version"), *release.version);
    info.insert(QStringLiteral("machine"), NightjarSystemInfo::stringSysctl("hw.machine"));
    info.insert(QStringLiteral("model"), NightjarSystemInfo::stringSysctl("hw.model"));
    info.insert(QStringLiteral("os_version"), NightjarSystemInfo::stringSysctl("kern.osversion"));
    // The image list has to be brought up to date before the main image is asked for. A main image
    // without a UUID leaves "app_uuid" out.
    nightjar::imageCacheRefresh();
    if (const nightjar::LoadedImage* main = nightjar::imageCacheMainImage(); main && main->uuid) {
        info.insert(QStringLiteral("app_uuid"), uuidText(main->uuid));
    }
    const QString processor = runningProcessorName();
    // For a processor that processorName does not know, the raw machine name is used here, while
    // "binary_arch" below is left empty.
    info.insert(QStringLiteral("cpu_arch"),
                processor.isEmpty() ? NightjarSystemInfo::stringSysctl("hw.machine") : processor);
    // The program is built for the processor it runs on.
    info.insert(QStringLiteral("binary_arch"), processor);
    return info;
}

// The process name fills in for a missing identifier, name or executable. The two versions have no
// such substitute, so their keys are left out.
void insertApplication(QVariantMap& info, const NightjarBundleInfo& bundle)
{
    const QString process = nightjarProcessName();
    info.insert(QStringLiteral("CFBundleIdentifier"), bundle.identifier.isEmpty() ? process : bundle.identifier);
    info.insert(QStringLiteral("CFBundleName"), bundle.name.isEmpty() ? process : bundle.name);
    info.insert(QStringLiteral("CFBundleExecutable"), bundle.executable.isEmpty() ? process : bundle.executable);
    if (!bundle.version.isEmpty())
        info.insert(QStringLiteral("CFBundleVersion"), bundle.version);
    if (!bundle.shortVersion.isEmpty())
        info.insert(QStringLiteral("CFBundleShortVersionString"), bundle.shortVersion);
    // Uses the bundle's own identifier, not the process name put in above. With an empty
    // identifier the hash depends on the machine's part alone.
    info.insert(QStringLiteral("device_app_hash"), NightjarSystemInfo::deviceAndAppHash(bundle.identifier));
}

bool isJailbroken()
{
    // Looked up at the first call and kept; an image loaded later does not change the answer.
    static const bool jailbroken = nightjar::imageNamed("MobileSubstrate", false) != nullptr;
    return jailbroken;
}

QString cachesFolder()
{
    const QString cache = qEnvironmentVariable("XDG_CACHE_HOME");
    // A relative path is ignored, and so is an unset variable, since an empty path is not
    // absolute.
    if (QDir::isAbsolutePath(cache))
        return cache;
    return qEnvironmentVariable("HOME") + QStringLiteral("/.cache");
}

} // namespace

// The 64-bit types are the 32-bit ones with the bit 0x1000000 added: 7 becomes 0x1000007 and 12
// becomes 0x100000C. An unknown pair gives a null string, which buildCache tests for with isEmpty.
QString NightjarSystemInfo::processorName(int cpuType, int cpuSubtype)
{
    switch (cpuType) {
    case 7: return QStringLiteral("x86");
    case 12:
        switch (cpuSubtype) {
        case 6: return QStringLiteral("armv6");
        case 9: return QStringLiteral("armv7");
        case 10: return QStringLiteral("armv7f");
        case 11: return QStringLiteral("armv7s");
        case 12: return QStringLiteral("armv7k");
        case 13: return QStringLiteral("armv8");
        default: return {};
        }
    case 0x1000007: return QStringLiteral("x86_64");
    // Any subtype other than 2 counts as plain arm64, whereas an unknown subtype of type 12 above
    // gives no name.
    case 0x100000C: return cpuSubtype == 2 ? QStringLiteral("arm64e") : QStringLiteral("arm64");
    case 0x200000C: return QStringLiteral("arm64_32");
    default: return {};
    }
}

QString NightjarSystemInfo::stringSysctl(const char* name)
{
    // Asked twice: without a buffer for the size, then with one of that size for the value. A size
    // of zero gives an empty string, a failed second call a null one; isEmpty is true for both.
    const size_t size = nightjar::sysctlBytesForName(name, nullptr, 0);
    if (size == 0)
        return QString(QLatin1String(""));
    QByteArray value(qsizetype(size), '\0');
    if (nightjar::sysctlBytesForName(name, value.data(), size) == 0)
        return {};
    // Reading from the plain pointer ends the text at the first zero byte, so a terminator or
    // padding counted in size does not get into the string.
    return QString::fromUtf8(value.constData());
}

QString NightjarSystemInfo::deviceAndAppHash(const QString& bundleIdentifier)
{
    // The machine's part is read once: every event and session carries the hash.
    static const QByteArray machine = [] {
        uint8_t address[6];
        nightjar::getMacAddressOfInterface("en0", address);
        return QByteArray(reinterpret_cast<const char*>(address), sizeof address) +
               stringSysctl("hw.machine").toUtf8() + stringSysctl("hw.model").toUtf8() +
               runningProcessorName().toUtf8();
    }();
    const QByteArray application = bundleIdentifier.toUtf8();
    Sha1Context sha;
    sha1Init(sha);
    // The machine's bytes go in before the identifier. The order and the parts must stay as they
    // are, or the same device and application would get a different hash than before.
    sha1Update(sha, machine.constData(), uint32_t(machine.size()));
    sha1Update(sha, application.constData(), uint32_t(application.size()));
    uint8_t digest[kSha1DigestSize];
    sha1Final(sha, digest);
    // Two lower-case hex digits for each byte, so the 20 bytes of a SHA-1 digest make 40
    // characters.
    return QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(digest), kSha1DigestSize).toHex());
}

QVariantMap NightjarSystemInfo::systemInfo(const NightjarBundleInfo& application)
{
    static std::once_flag once;
    static QVariantMap cache;
    std::call_once(once, [] { cache = buildCache(); });
    // The changing values go into this copy. The shared map is not written again after call_once,
    // so several threads can read it at the same time.
    QVariantMap info = cache;
    insertApplication(info, application);
    info.insert(QStringLiteral("jailbroken"), isJailbroken());

    time_t now = time(nullptr);
    tm local{};
    localtime_r(&now, &local);
    info.insert(QStringLiteral("time_zone"), QString::fromLocal8Bit(local.tm_zone ? local.tm_zone : ""));

    struct sysinfo machine {};
    // totalram counts units of mem_unit bytes: 4194304 units of 4096 bytes are 17179869184. The
    // conversion comes before the multiplication so that it is done in 64 bits.
    const qulonglong size = sysinfo(&machine) == 0 ? qulonglong(machine.totalram) * machine.mem_unit : 0;
    // As fresh as the run context's timer keeps it, which is about half a second.
    const qulonglong free = nightjarRunContext ? qulonglong(nightjarRunContext->hostMemoryFree) : 0;
    info.insert(QStringLiteral("memory"), QVariantMap{{QStringLiteral("free"), free}, {QStringLiteral("size"), size}});

    // The volume that holds (or will hold) the caches folder, which need not exist yet.
    QString folder = cachesFolder();
    // statvfs needs an existing path, so this climbs to the nearest parent that exists, for
    // example from /home/u/.cache to /home/u. The second condition ends the loop at the root,
    // which is its own parent.
    while (!QFileInfo::exists(folder) && QFileInfo(folder).path() != folder)
        folder = QFileInfo(folder).path();
    struct statvfs volume {};
    if (statvfs(QFile::encodeName(folder).constData(), &volume) == 0) {
        // f_bavail counts the blocks open to unprivileged processes, so blocks reserved for root
        // are not shown as free. Both counts are in units of f_frsize. If the query fails, the
        // "disk" key is left out.
        info.insert(QStringLiteral("disk"),
                    QVariantMap{{QStringLiteral("free"), qulonglong(volume.f_bavail) * volume.f_frsize},
                                {QStringLiteral("size"), qulonglong(volume.f_blocks) * volume.f_frsize}});
    }

    // Brings the durations up to this moment; without it, the state read next would lack the time
    // since their last update.
    nightjar::captureUpdateDurations();
    const nightjar::CrashState* state = nightjar::captureGetAppState();
    info.insert(QStringLiteral("application_stats"),
                QVariantMap{{QStringLiteral("active_time_since_launch"), state->activeDurationSinceLaunch},
                            {QStringLiteral("background_time_since_launch"), state->backgroundDurationSinceLaunch},
                            {QStringLiteral("application_in_foreground"), state->applicationIsInForeground}});
    return info;
}

char* NightjarSystemInfo::systemInfoJSONForCrashContext(const NightjarBundleInfo& application)
{
    const std::optional<QByteArray> json = NightjarJSONDataFromObject(systemInfo(application));
    // On failure the caller gets a null pointer, not an empty text, and must be ready for it.
    if (!json) {
        nightjarLog(NightjarLogLevel::Error,
                    QStringLiteral("Could not serialize system info. Crash reports will be missing vital data."));
        return nullptr;
    }
    return NightjarCStringCopyFromData(*json);
}

bool NightjarIsRunningInAppExtension() { return false; }
