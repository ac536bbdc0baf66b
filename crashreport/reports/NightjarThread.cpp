/*
 * Turns threads into event records from crash report dictionaries, live threads of this process
 * and stored JSON, and writes such records back as JSON. For live capture the threads are listed
 * first, the unwinder and image cache are made ready, and the threads are then stopped, walked
 * into plain buffers and resumed. Names and frames, which need Qt strings and lists, are built
 * after that. Two locks guard the sampling: a process-wide mutex, then the loader's lock. The
 * calling thread is not walked; its frames come from addresses its caller passes in.
 */
#include "crashreport/reports/NightjarThread.h"

#include "crashreport/capture/ImageCache.h"
#include "crashreport/capture/LoaderLock.h"
#include "crashreport/capture/MonotonicClock.h"
#include "crashreport/capture/StackReading.h"
#include "crashreport/capture/TableUnwind.h"
#include "crashreport/capture/ThreadSuspension.h"
#include "crashreport/capture/Threads.h"

#include <mutex>
#include <unistd.h>

namespace {

// Thread suspension is one process-wide operation at a time.
std::mutex gSuspensionMutex;

// A missing key and a JSON null both give nothing, while other values go through QVariant's text
// conversion: the number 7 becomes "7", and a kind without a text form becomes an empty string
// rather than nothing.
std::optional<QString> anyValueAsStringIn(const QVariantMap& json, const char* key)
{
    const QVariant value = json.value(QLatin1String(key));
    if (!value.isValid() || value.typeId() == QMetaType::Nullptr)
        return std::nullopt;
    return value.toString();
}

// Plain storage that a walk can fill without allocating. A count of 0 also stands for a thread
// that was not walked, and addresses from count onwards must not be read, as a local instance
// leaves them uninitialised.
struct WalkedStack {
    int count = 0;
    uintptr_t addresses[NightjarThread::kMaximumLiveFrames];
};

// A stopped thread's innermost frames, by the unwind tables where they reach deeper.
void walk(const nightjar::MachineContext& context, WalkedStack* stack)
{
    // The measuring limit is one above the capacity, 151 against 150, but the read below is held
    // to 150, so it stays within the addresses array.
    const nightjar::StackReading reading = nightjar::measureStack(context, NightjarThread::kMaximumLiveFrames + 1);
    stack->count = nightjar::readStack(context, reading, stack->addresses, 0, NightjarThread::kMaximumLiveFrames);
}

// How long a sample keeps the other threads stopped at most: the wait for their answers and the
// walks. Threads not yet walked when it is over are listed without frames.
constexpr uint64_t kSampleNanoseconds = 500'000'000;

// Stops the threads (all but the calling one), walks them and lets them go on, holding the
// loader's lock from before the first is stopped: a thread stopped holding it (inside dlopen or
// dlclose) would leave the walks, which take it, and with them the whole process, waiting for ever.
void sampleStacks(const nightjar::ThreadId* threads, int count, WalkedStack* stacks)
{
    // Taken before the loader's lock and before a thread is stopped, so a second sampler waits
    // here instead of stopping threads in the middle of this sample.
    std::lock_guard lock(gSuspensionMutex);
    // Nothing in this block may allocate or take an ordinary lock: a stopped thread could be
    // holding the heap's lock, and the wait for it would not end. The results therefore go into
    // buffers the caller made beforehand.
    auto sample = [threads, count, stacks] {
        // The clock starts before the threads are stopped, so the wait for them uses up the same
        // 500 ms. If stopping takes 480 ms, walks can begin for only 20 ms more; a walk already
        // begun is not cut short.
        const uint64_t end = nightjar::monotonicTicks() + kSampleNanoseconds;
        nightjar::suspendThreads(threads, count);
        for (int i = 0; i < count && nightjar::monotonicTicks() < end; ++i) {
            nightjar::MachineContext context;
            // A thread without a context, for example one that has ended since it was listed,
            // keeps its count of 0, and the loop goes on with the next.
            if (nightjar::suspendedThreadContext(threads[i], &context))
                walk(context, &stacks[i]);
        }
        // Must be reached whenever threads were stopped, so the loop above has no early return;
        // the time limit only ends the loop.
        nightjar::resumeThreads();
    };
    nightjar::withLoaderLockHeld(sample);
}

// The thread's own name comes first, then its queue's name; an empty name counts as none. Both
// lookups share one buffer, and the text is copied out of it before returning. It allocates, so
// call it only while no threads are stopped.
std::optional<QString> nameOf(nightjar::ThreadId thread)
{
    char name[64];
    if (nightjar::threadName(thread, name, sizeof name) && name[0])
        return QString::fromUtf8(name);
    if (nightjar::threadQueueName(thread, name, sizeof name) && name[0])
        return QString::fromUtf8(name);
    return std::nullopt;
}

// The position in the thread list becomes the record's id, so the third listed thread gets "2".
// The name is looked up here, after sampling, and is missing if neither lookup finds one.
NightjarThread liveThread(nightjar::ThreadId thread, int index, bool reporting, const uintptr_t* addresses, int count,
                          int runState)
{
    return NightjarThread(QString::number(index), nameOf(thread), reporting, 0, NightjarThread::runStateName(runState),
                          NightjarStackframe::stackframesWithAddresses(addresses, count));
}

// Keeps the first 150 addresses in the order given. An entry that is no number becomes 0 and keeps
// its place, so the frames after it do not shift.
std::vector<uintptr_t> callerAddresses(const QVariantList& addresses)
{
    std::vector<uintptr_t> plain;
    for (const QVariant& address : addresses) {
        if (plain.size() == size_t(NightjarThread::kMaximumLiveFrames))
            break;
        plain.push_back(uintptr_t(address.toULongLong()));
    }
    return plain;
}

// Flags the frames of a crashed thread whose address equals a saved register. With pc 0x1000 and
// lr 0x2000, a frame at 0x1000 gets isPC and one at 0x2000 gets isLR; each matching frame is
// flagged, not just the first. Other threads come back unchanged.
QVariantMap withProgramCounterMarked(const QVariantMap& thread)
{
    if (!thread.value(QStringLiteral("crashed")).toBool())
        return thread;
    const QVariantMap basic = thread.value(QStringLiteral("registers")).toMap().value(QStringLiteral("basic")).toMap();
#if defined(__aarch64__)
    const QVariant pc = basic.value(QStringLiteral("pc"));
    const QVariant lr = basic.value(QStringLiteral("lr"));
#else
    const QVariant pc = basic.value(QStringLiteral("rip"));
    // Left invalid on this branch, so the check below never sets isLR.
    const QVariant lr;
#endif
    QVariantMap backtrace = thread.value(QStringLiteral("backtrace")).toMap();
    QVariantList contents = backtrace.value(QStringLiteral("contents")).toList();
    for (QVariant& entry : contents) {
        QVariantMap frame = entry.toMap();
        const QVariant address = frame.value(QStringLiteral("instruction_addr"));
        // The validity check matters because a missing register converts to 0 and would match a
        // frame that has no address.
        if (pc.isValid() && address.toULongLong() == pc.toULongLong())
            frame.insert(QStringLiteral("isPC"), true);
        if (lr.isValid() && address.toULongLong() == lr.toULongLong())
            frame.insert(QStringLiteral("isLR"), true);
        // toMap gave a copy, so the flags reach the list only through this assignment; contents,
        // backtrace and thread are put back in the same way below.
        entry = frame;
    }
    backtrace.insert(QStringLiteral("contents"), contents);
    QVariantMap marked = thread;
    marked.insert(QStringLiteral("backtrace"), backtrace);
    return marked;
}

} // namespace

QString NightjarSerializeThreadType(unsigned type)
{
    return type == 0 ? QStringLiteral("cocoa") : QStringLiteral("reactnativejs");
}

NightjarStacktrace NightjarStacktrace::stacktraceFromJson(const std::optional<QVariantList>& json)
{
    NightjarStacktrace stacktrace;
    if (!json)
        return stacktrace;
    for (const QVariant& element : *json) {
        if (element.typeId() == QMetaType::QVariantMap)
            stacktrace.trace.push_back(NightjarStackframe::frameFromJson(element.toMap()));
    }
    return stacktrace;
}

// The limit counts frames kept, not entries read: if 10 of the first 210 entries yield no frame,
// all 210 are read to reach 200. Frames beyond that, the outermost, are dropped.
NightjarStacktrace NightjarStacktrace::initWithTrace(const QVariantList& entries, const QVariantList& images)
{
    NightjarStacktrace stacktrace;
    for (const QVariant& entry : entries) {
        if (stacktrace.trace.size() >= kMaximumReportFrames)
            break;
        if (auto frame = NightjarStackframe::frameFromCrashReportFrame(entry.toMap(), images))
            stacktrace.trace.push_back(*frame);
    }
    return stacktrace;
}

// crashInfoMessage stays unset here; threadsFromArray fills it in afterwards.
NightjarThread::NightjarThread(QString threadId, std::optional<QString> threadName, bool reporting, unsigned threadType,
                               std::optional<QString> threadState, std::vector<NightjarStackframe> frames)
    : id(std::move(threadId)), name(std::move(threadName)), state(std::move(threadState)),
      stacktrace(std::move(frames)), type(threadType), m_errorReportingThread(reporting)
{}

// A state outside 1 to 5 gives nothing, and toJson then leaves the key out instead of writing a
// made-up name.
std::optional<QString> NightjarThread::runStateName(int runState)
{
    switch (runState) {
    case 1: return QStringLiteral("TH_STATE_RUNNING");
    case 2: return QStringLiteral("TH_STATE_STOPPED");
    case 3: return QStringLiteral("TH_STATE_WAITING");
    case 4: return QStringLiteral("TH_STATE_UNINTERRUPTIBLE");
    case 5: return QStringLiteral("TH_STATE_HALTED");
    default: return std::nullopt;
    }
}

// An absent name or state is left out, not written as null, while the stack trace is written even
// when empty.
QVariantMap NightjarThread::toJson() const
{
    QVariantMap json;
    json.insert(QStringLiteral("id"), id);
    if (name)
        json.insert(QStringLiteral("name"), *name);
    json.insert(QStringLiteral("errorReportingThread"), m_errorReportingThread);
    json.insert(QStringLiteral("type"), NightjarSerializeThreadType(type));
    if (state)
        json.insert(QStringLiteral("state"), *state);
    QVariantList frames;
    for (const NightjarStackframe& frame : stacktrace)
        frames.append(frame.toDictionary());
    json.insert(QStringLiteral("stacktrace"), frames);
    return json;
}

// Missing fields fall back to defaults: an empty id, not reporting, and an empty trace when
// "stacktrace" is no list. Only a missing dictionary gives nothing.
std::optional<NightjarThread> NightjarThread::threadFromJson(const std::optional<QVariantMap>& json)
{
    if (!json)
        return std::nullopt;
    const QVariant frames = json->value(QStringLiteral("stacktrace"));
    const std::optional<QVariantList> list =
        frames.typeId() == QMetaType::QVariantList ? std::optional<QVariantList>(frames.toList()) : std::nullopt;
    // Any type text but "cocoa", a missing one included, reads as 2. A record of type 1 thus comes
    // back as 2, yet both are written as "reactnativejs".
    return NightjarThread(json->value(QStringLiteral("id")).toString(), anyValueAsStringIn(*json, "name"),
                          json->value(QStringLiteral("errorReportingThread")).toBool(),
                          json->value(QStringLiteral("type")).toString() == QStringLiteral("cocoa") ? 0 : 2,
                          anyValueAsStringIn(*json, "state"), NightjarStacktrace::stacktraceFromJson(list).trace);
}

QVariantList NightjarThread::serializeThreads(const std::vector<NightjarThread>& threads)
{
    QVariantList json;
    for (const NightjarThread& thread : threads)
        json.append(thread.toJson());
    return json;
}

std::vector<NightjarThread> NightjarThread::threadsFromArray(const QVariantList& threads, const QVariantList& images)
{
    std::vector<NightjarThread> result;
    for (const QVariant& entry : threads) {
        // The marking comes before the frames are built, because the flags travel inside the frame
        // dictionaries handed to initWithTrace.
        const QVariantMap thread = withProgramCounterMarked(entry.toMap());
        const QVariantList contents =
            thread.value(QStringLiteral("backtrace")).toMap().value(QStringLiteral("contents")).toList();
        // Going through an integer gives the id one form: index 3 becomes "3", and a missing index
        // becomes "0".
        NightjarThread record(QString::number(thread.value(QStringLiteral("index")).toLongLong()),
                              anyValueAsStringIn(thread, "name"), thread.value(QStringLiteral("crashed")).toBool(), 0,
                              anyValueAsStringIn(thread, "state"),
                              NightjarStacktrace::initWithTrace(contents, images).trace);
        record.crashInfoMessage = anyValueAsStringIn(thread, "crash_info_message");
        result.push_back(std::move(record));
    }
    return result;
}

std::vector<NightjarThread> NightjarThread::allThreads(bool all, const QVariantList& callStackReturnAddresses)
{
    const std::vector<uintptr_t> caller = callerAddresses(callStackReturnAddresses);
    const nightjar::ThreadId self = nightjar::currentThread();
    std::vector<nightjar::ThreadId> threads(nightjar::kMaximumThreads);
    const int listed = nightjar::listThreads(threads.data(), nightjar::kMaximumThreads);
    // For the calling thread alone nothing is stopped or walked. The list serves only to find its
    // position, which stays 0 if the thread is not in it or the listing failed.
    if (!all) {
        int index = 0;
        for (int i = 0; i < listed; ++i) {
            if (threads[size_t(i)] == self)
                index = i;
        }
        return {liveThread(self, index, true, caller.data(), int(caller.size()), nightjar::threadRunState(self))};
    }
    if (listed <= 0)
        return {};
    threads.resize(size_t(listed));
    // Both calls come before the sample, while the other threads still run and can release any
    // lock these need.
    nightjar::loadTableUnwinder();
    nightjar::imageCacheRefresh();
    // Both buffers are allocated before the threads stop, for the reason given in sampleStacks.
    // With 8-byte addresses a WalkedStack takes 1208 bytes, so 100 threads need about 120 KB.
    std::vector<int> runStates(threads.size());
    std::vector<WalkedStack> stacks(threads.size());
    // Read before the sample, so that the state tells what a thread was doing before it was
    // stopped.
    for (size_t i = 0; i < threads.size(); ++i)
        runStates[i] = nightjar::threadRunState(threads[i]);
    sampleStacks(threads.data(), int(threads.size()), stacks.data());
    std::vector<NightjarThread> result;
    for (size_t i = 0; i < threads.size(); ++i) {
        // The slot at the caller's own position in stacks is ignored in favour of the addresses
        // passed in. Indexes match across threads, runStates and stacks, so none of them may be
        // reordered or filtered alone.
        const bool reporting = threads[i] == self;
        result.push_back(
            reporting ? liveThread(self, int(i), true, caller.data(), int(caller.size()), runStates[i])
                      : liveThread(threads[i], int(i), false, stacks[i].addresses, stacks[i].count, runStates[i]));
    }
    return result;
}

std::optional<NightjarThread> NightjarThread::mainThread()
{
    nightjar::ThreadId threads[nightjar::kMaximumThreads];
    const int listed = nightjar::listThreads(threads, nightjar::kMaximumThreads);
    // The process's own id is its main thread, first in its task folder.
    const nightjar::ThreadId main = getpid();
    // The list is used only as a check that threads can be listed. A thread cannot stop and walk
    // itself this way, hence nothing for a call on the main thread.
    if (listed <= 0 || main == nightjar::currentThread())
        return std::nullopt;
    const int runState = nightjar::threadRunState(main);
    nightjar::loadTableUnwinder();
    nightjar::imageCacheRefresh();
    WalkedStack stack;
    sampleStacks(&main, 1, &stack);
    // The main thread is flagged as the reporting one although another thread makes this call, and
    // its id is fixed at "0".
    return NightjarThread(QStringLiteral("0"), nameOf(main), true, 0, runStateName(runState),
                          NightjarStackframe::stackframesWithAddresses(stack.addresses, stack.count));
}
