/*
 * Keeps a small record of the running process in a shared file mapping, so that the next start can
 * tell how this run ended. Initialization copies the previous record out of the file before
 * clearing it, points the global record at the mapping or at a static fallback, fills it and
 * starts a detached thread that refreshes time and memory. Notification observers and other parts
 * write to the same record, without a lock. The question whether the last run was killed is
 * answered by comparing the two records, so it has a meaning only after initialization.
 */
#include "crashreport/model/NightjarRunContext.h"

#include "base/qt/NotificationCenter.h"
#include "crashreport/capture/Debugger.h"
#include "crashreport/capture/ImageCache.h"
#include "crashreport/capture/ProcFile.h"
#include "crashreport/support/NightjarLog.h"
#include "crashreport/support/NightjarPayloadHelpers.h"

#include <QCoreApplication>
#include <QFile>
#include <QGuiApplication>
#include <QThread>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <mutex>
#include <sys/mman.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

// Null until NightjarRunContextInit runs; afterwards it points at the mapping or at gInMemory for
// the rest of the process. The update functions do nothing while it is null.
NightjarRunContext* nightjarRunContext = nullptr;
// Stays null unless the file held a record of the expected size and version.
const NightjarRunContext* nightjarLastRunContext = nullptr;

namespace {

constexpr double kSecondsFrom1970To2001 = 978307200.0;

// A copy and not a view of the file, because mapRecord zeroes the same bytes for the new run.
NightjarRunContext gPrevious;
NightjarRunContext gInMemory;
std::vector<ObservationToken> gObservations;

// The timer thread writes these fields while other threads may read or write them. The atomic
// access keeps a single 64-bit value whole, but relaxed order promises nothing about how two
// fields relate to each other.
void store(uint64_t& field, uint64_t value)
{
    std::atomic_ref<uint64_t>(field).store(value, std::memory_order_relaxed);
}
void store(double& field, double value) { std::atomic_ref<double>(field).store(value, std::memory_order_relaxed); }

double secondsSince2001()
{
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    return double(now.tv_sec) + double(now.tv_nsec) * 1e-9 - kSecondsFrom1970To2001;
}

// The number after a "key" of a /proc text file ("MemFree:", "btime "), or nothing.
bool procField(const char* path, const char* key, uint64_t* value)
{
    char text[8192];
    if (nightjar::readSmallFile(path, text, sizeof text) <= 0)
        return false;
    const size_t keyLength = strlen(key);
    // The key is compared at the start of a line only, so the same text further along a line does
    // not count. The walk ends at the last newline, or at once when the text is empty.
    for (const char* line = text; line && *line; line = strchr(line, '\n') ? strchr(line, '\n') + 1 : nullptr) {
        if (strncmp(line, key, keyLength) == 0)
            return nightjar::parseDecimal(line + keyLength, value);
    }
    return false;
}

// In microseconds: a btime of 1700000000 becomes 1700000000000000. It is 0 when the value cannot
// be read.
uint64_t bootTime()
{
    uint64_t seconds = 0;
    return procField("/proc/stat", "btime ", &seconds) ? seconds * 1'000'000 : 0;
}

// Bytes the process's memory cgroup (v2) still allows, 0 when it sets no limit. Plain C: the
// timer thread runs it until the very end of the process.
uint64_t cgroupRemaining()
{
    char membership[4096];
    if (nightjar::readSmallFile("/proc/self/cgroup", membership, sizeof membership) <= 0)
        return 0;
    // The v2 entry has the form "0::/some/group"; what follows the three characters is the group's
    // path below the cgroup mount.
    const char* group = strstr(membership, "0::");
    if (!group)
        return 0;
    group += 3;
    char path[4096];
    // The 32 bytes held back leave room for the longer suffix, "/memory.current", and its
    // terminator, so both strcpy calls below stay inside the buffer.
    char* const end = path + sizeof path - 32;
    char* out = nightjar::writeText(path, end, "/sys/fs/cgroup");
    for (const char* c = group; out && *c && *c != '\n'; ++c) {
        if (out >= end)
            return 0;
        *out++ = *c;
    }
    if (!out)
        return 0;
    // The root group is just "/"; without this step the path would have two slashes before the
    // file name.
    if (out[-1] == '/')
        --out;
    char text[64];
    uint64_t maximum = 0, current = 0;
    strcpy(out, "/memory.max");
    if (nightjar::readSmallFile(path, text, sizeof text) <= 0 || !nightjar::parseDecimal(text, &maximum))
        return 0; // "max"
    // Written from the same position as before, so it replaces "/memory.max" and keeps the group's
    // path.
    strcpy(out, "/memory.current");
    if (nightjar::readSmallFile(path, text, sizeof text) <= 0 || !nightjar::parseDecimal(text, &current))
        return 0;
    // The comparison keeps the unsigned subtraction from wrapping when usage has passed the limit.
    return maximum > current ? maximum - current : 0;
}

// The thread is detached and its loop has no exit, so it touches the record until the process
// ends. For that reason the record is never unmapped or freed.
void startTimer()
{
    std::thread([] {
        for (;;) {
            NightjarRunContextUpdateTimestamp();
            NightjarRunContextUpdateMemory();
            std::this_thread::sleep_for(std::chrono::milliseconds(500));
        }
    }).detach();
}

// Activation changes isForeground and isActive together. isTerminating is set once and not taken
// back; it is what makes the next start treat this run as ended on purpose. The handlers use the
// global record without a null test, so it must be set before they are registered.
void observeApplication()
{
    NotificationCenter& center = NotificationCenter::defaultCenter();
    auto setActive = [](bool active) {
        return [active](const Notification&) {
            nightjarRunContext->isForeground = active;
            nightjarRunContext->isActive = active;
            NightjarRunContextUpdateTimestamp();
        };
    };
    gObservations.push_back(
        center.addObserver(QStringLiteral("NSApplicationDidBecomeActiveNotification"), nullptr, setActive(true)));
    gObservations.push_back(
        center.addObserver(QStringLiteral("NSApplicationDidResignActiveNotification"), nullptr, setActive(false)));
    gObservations.push_back(
        center.addObserver(QStringLiteral("NSApplicationWillTerminateNotification"), nullptr, [](const Notification&) {
            nightjarRunContext->isTerminating = true;
            NightjarRunContextUpdateTimestamp();
        }));
}

// Opens the file, creating it where there is none. *created: this start made it (another starting
// at the same moment may have made it instead).
int openFile(const QByteArray& path, bool* created)
{
    int fd = open(path.constData(), O_RDWR | O_CLOEXEC);
    *created = false;
    if (fd < 0 && errno == ENOENT) {
        fd = open(path.constData(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        *created = fd >= 0;
        // Another process created the file between the two calls, so open that one and leave
        // *created false.
        if (fd < 0 && errno == EEXIST)
            fd = open(path.constData(), O_RDWR | O_CLOEXEC);
    }
    return fd;
}

// The record's page in the file, blocks and all: a shared mapping of a sparse file would fault
// (SIGBUS) at its first store where the file system has no block left to give it.
NightjarRunContext* mapRecord(int fd)
{
    // Sets the file to exactly the size of the record, whether it was shorter or longer. The next
    // start accepts no other size.
    if (ftruncate(fd, sizeof(NightjarRunContext)) != 0) {
        nightjarLog(NightjarLogLevel::Warn, QStringLiteral("ftruncate failed: %1").arg(errno));
        return nullptr;
    }
    // Returns the error number itself instead of setting errno.
    if (const int error = posix_fallocate(fd, 0, sizeof(NightjarRunContext))) {
        nightjarLog(NightjarLogLevel::Warn, QStringLiteral("posix_fallocate failed: %1").arg(error));
        return nullptr;
    }
    void* mapping = mmap(nullptr, sizeof(NightjarRunContext), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (mapping == MAP_FAILED) {
        nightjarLog(NightjarLogLevel::Warn, QStringLiteral("mmap failed: %1").arg(errno));
        return nullptr;
    }
    auto* record = static_cast<NightjarRunContext*>(mapping);
    // Erases the previous run's data, so mapFile must have copied it by now. It also leaves
    // structVersion at zero until initialization fills it in.
    memset(record, 0, sizeof *record);
    mlock(record, sizeof *record); // not being able to pin the page is no error
    return record;
}

// Opens the file, keeps the previous record when it is one, and maps the file; nullptr when any
// step fails. A file that cannot be mapped is left empty, which tells the next start that this
// run's record was not kept.
NightjarRunContext* mapFile(const QString& path)
{
    const QByteArray native = QFile::encodeName(path);
    bool created = false;
    const int fd = openFile(native, &created);
    if (fd < 0 || !NightjarDisableFileProtection(path)) {
        if (fd >= 0)
            close(fd);
        nightjarLog(NightjarLogLevel::Warn, QStringLiteral("Could not open %1").arg(path));
        return nullptr;
    }
    struct stat status;
    const bool measured = fstat(fd, &status) == 0;
    // Size, a complete read and the version must all agree. A record with another layout version
    // is ignored, even if its size happens to match.
    if (measured && status.st_size == off_t(sizeof(NightjarRunContext)) &&
        pread(fd, &gPrevious, sizeof gPrevious, 0) == ssize_t(sizeof gPrevious) &&
        gPrevious.structVersion == kNJRunContextVersion) {
        nightjarLastRunContext = &gPrevious;
    } else if (measured && status.st_size == 0 && !created) {
        nightjarLog(NightjarLogLevel::Warn,
                    QStringLiteral("The last run could not keep its run context in %1").arg(path));
    }
    NightjarRunContext* record = mapRecord(fd);
    if (!record)
        (void)!ftruncate(fd, 0); // where even that fails, a file of another size is no record either
    // The mapping stays valid after its descriptor is closed.
    close(fd);
    return record;
}

} // namespace

void NightjarRunContextInit(const QString& path)
{
    static std::once_flag once;
    // Later calls return without effect, even with another path. Concurrent callers wait here
    // until the first has finished.
    std::call_once(once, [&path] {
        NightjarRunContext* record = mapFile(path);
        // With the fallback the rest of the module works as usual in this run, but nothing reaches
        // the next start.
        nightjarRunContext = record ? record : &gInMemory;
        NightjarRunContext& context = *nightjarRunContext;
        context.isDebuggerAttached = nightjar::isDebuggerAttached();
        context.isLaunching = true;
        context.isForeground = NightjarIsApplicationActive();
        context.thermalState = 0;
        store(context.bootTime, bootTime());
        nightjar::imageCacheRefresh();
        if (const nightjar::LoadedImage* main = nightjar::imageCacheMainImage(); main && main->uuid) {
            memcpy(context.machoUUID, main->uuid, sizeof context.machoUUID);
        }
        QCoreApplication* application = QCoreApplication::instance();
        if (!application || QThread::currentThread() == application->thread()) {
            NightjarRunContextUpdateActive();
        } else {
            // The application's state belongs to its own thread, so the update is queued there.
            // Until the event loop handles it, isActive keeps the value it has, zero at first.
            QMetaObject::invokeMethod(application, &NightjarRunContextUpdateActive, Qt::QueuedConnection);
        }
        NightjarRunContextUpdateTimestamp();
        startTimer();
        NightjarRunContextUpdateMemory();
        // Stored after the fields above are filled. A run that ends before this line leaves a zero
        // version in the file.
        store(context.structVersion, kNJRunContextVersion);
        observeApplication();
    });
}

void NightjarRunContextUpdateTimestamp()
{
    if (nightjarRunContext)
        store(nightjarRunContext->timestamp, secondsSince2001());
}

void NightjarRunContextUpdateMemory()
{
    if (!nightjarRunContext)
        return;
    uint64_t residentKilobytes = 0;
    if (procField("/proc/self/status", "VmRSS:", &residentKilobytes)) {
        // The kernel reports kilobytes: 2048 becomes 2097152 bytes.
        const uint64_t footprint = residentKilobytes * 1024;
        store(nightjarRunContext->memoryFootprint, footprint);
        // Zero means no known limit and leaves both fields as they were. Otherwise the limit is
        // rebuilt from its parts: 100 MiB in use with 400 MiB remaining gives 500 MiB.
        if (const uint64_t remaining = cgroupRemaining()) {
            store(nightjarRunContext->memoryAvailable, remaining);
            store(nightjarRunContext->memoryLimit, footprint + remaining);
        }
    }
    uint64_t freeKilobytes = 0;
    if (procField("/proc/meminfo", "MemFree:", &freeKilobytes))
        store(nightjarRunContext->hostMemoryFree, freeKilobytes * 1024);
}

bool NightjarRunContextWasKilled()
{
    const NightjarRunContext* last = nightjarLastRunContext;
    // Without both records there is nothing to compare. A run that was told to terminate, or that
    // had a debugger attached at its start, does not count as killed.
    if (!last || !nightjarRunContext || last->isTerminating || last->isDebuggerAttached)
        return false;
    if (last->bootTime != nightjarRunContext->bootTime)
        return false; // the machine restarted
    if (memcmp(last->machoUUID, nightjarRunContext->machoUUID, sizeof last->machoUUID) != 0)
        return false; // updated
    // A process that disappears in the background is not reported; both flags must have been set
    // in its last record.
    return last->isForeground && last->isActive;
}

bool NightjarIsApplicationActive()
{
    // A command-line process counts as in front.
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return true;
    return QGuiApplication::applicationState() == Qt::ApplicationActive;
}

void NightjarRunContextUpdateActive()
{
    if (nightjarRunContext)
        nightjarRunContext->isActive = NightjarIsApplicationActive();
}
