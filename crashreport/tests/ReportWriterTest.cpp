/*
 * Checks the JSON crash reports that the writer produces from a prepared crash context.
 * prepareContext fills the context for a made-up SIGSEGV, a test hands it to writeStandardReport
 * or writeMinimalReport, and the file is read back through JSON parsers or as raw bytes. The
 * largest test captures the registers of a live thread and suspends the process's threads around
 * the write, as the order of its steps shows. Others feed in a hand-built stack, an existing file,
 * a missing folder and callbacks that add bad or unfinished data, and one counts allocations.
 */
#include "crashreport/capture/ReportWriter.h"

#include "base/testing/ScratchFolder.h"
#include "crashreport/capture/CrashContext.h"
#include "crashreport/capture/ImageCache.h"
#include "crashreport/capture/ThreadSuspension.h"
#include "crashreport/support/NightjarJSON.h"
#include "crashreport/tests/ChildProcess.h"
#include "rest/JSONParser.h"
#include "rest/RecordValue.h"

#include <QFile>
#include <QSet>
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <set>
#include <thread>
#include <ucontext.h>
#include <vector>

// The sanitizer runtime's allocation hooks (GCC ships the runtime but not its header). Clang 14 tells
// of AddressSanitizer only through __has_feature.
#if defined(__SANITIZE_ADDRESS__)
#define KESTRIN_HAVE_ALLOCATOR_HOOKS 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
// This check needs an #if of its own: joined to the line above with &&, it could not be parsed by
// a preprocessor that lacks __has_feature.
#define KESTRIN_HAVE_ALLOCATOR_HOOKS 1
#endif
#endif
#if defined(KESTRIN_HAVE_ALLOCATOR_HOOKS)
// Declared by hand for want of the header. It returns 0 when the hooks could not be installed, and
// the allocation test is skipped then.
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*malloc_hook)(const volatile void*, size_t),
                                                         void (*free_hook)(const volatile void*));
#endif

namespace {

// Shared between the test and its helper threads: gCaptured tells the test that the crashed
// thread's data is complete, and gRelease lets the spinning threads end.
std::atomic<bool> gRelease{false};
std::atomic<int> gCaptured{0};
ucontext_t gCrashedContext;
std::atomic<nightjar::ThreadId> gCrashedThread{0};

} // namespace

// The crashed thread's frames: it captures its own registers as a fault would, then stays put so
// that the captured frames stay valid.
extern "C" __attribute__((noinline)) void crashreportFaultingFunction()
{
    // The saved instruction pointer lies inside this function, which is why the report's first
    // frame must carry its name.
    getcontext(&gCrashedContext);
    gCrashedThread = nightjar::currentThread();
    // Set last: a test that sees 1 may read the context and the thread id stored above.
    gCaptured = 1;
    // Returning would free the stack frames that the saved registers point to, so the thread spins
    // here until the report is written.
    while (!gRelease.load(std::memory_order_relaxed)) {
    }
}
extern "C" __attribute__((noinline)) void crashreportFaultingCaller()
{
    crashreportFaultingFunction();
    // Something must follow the call. Otherwise the compiler could turn it into a jump, and this
    // function would be missing from the backtrace.
    asm volatile("");
}

namespace {

// Gives a null pointer when the file cannot be opened, so callers assert on the result before they
// look into it.
cpplib::TCRefPtr<cpprestlib::Value> parseFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    cpplib::TCRefPtr<cpprestlib::JSONParser> parser(new cpprestlib::JSONParser);
    return parser->parse(QString::fromUtf8(file.readAll()).toStdWString().c_str());
}

// Lists the names in the record's own order, so a test can compare the order of members as well as
// their presence. A null value or one that is not a record gives an empty list, which fails the
// comparison instead of crashing the test.
std::vector<std::wstring> memberNames(const cpplib::TCRefPtr<cpprestlib::Value>& value)
{
    std::vector<std::wstring> names;
    if (!value || value->getType() != cpprestlib::ValueType::Record)
        return names;
    // The cast holds because the type was checked above.
    const auto& record = static_cast<const cpprestlib::RecordValue&>(*value);
    for (size_t i = 0; i < record.memberCount(); ++i)
        names.push_back(record.memberNameAt(i));
    return names;
}

// A second opinion from an independent parser. Python exits with a status other than 0 on
// malformed JSON and also on bytes that are not UTF-8, so either makes this false.
bool pythonParses(const QString& path)
{
    const std::string command =
        "/usr/bin/python3 -c 'import json,sys; json.load(open(sys.argv[1], encoding=\"utf-8\"))' '" +
        path.toStdString() + "'";
    return system(command.c_str()) == 0;
}

// Global because the guard keeps only a pointer to it, which must still be valid when the report
// is written, after prepareContext has returned.
siginfo_t gSignalInfo;

// A crash context for a SIGSEGV at 0x10 on the given thread with the given registers.
nightjar::CrashContext* prepareContext(nightjar::ThreadId offending, const ucontext_t* userContext)
{
    nightjar::CrashContext* context = nightjar::captureGetContext();
    nightjar::captureSetContextText(&context->crashID, "0A1B2C3D-0000-4000-8000-00000000ABCD");
    nightjar::captureSetContextText(&context->processName, "crashreport_tests");
    nightjar::captureSetContextText(&context->systemInfo, "{\"machine\":\"x86_64\"}");
    // Must come before the guard's fields are set below, or it would wipe them.
    nightjar::captureClearGuardContext(&context->guard);
    // Tests that want a client section set their callback after this call.
    context->onCrashNotify = nullptr;
    nightjar::GuardContext& guard = context->guard;
    guard.threadTracingEnabled = true;
    guard.offendingThread = offending;
    guard.crashType = nightjar::CrashTypeSignal;
    guard.faultAddress = 0x10;
    memset(&gSignalInfo, 0, sizeof gSignalInfo);
    gSignalInfo.si_signo = SIGSEGV;
    gSignalInfo.si_code = SEGV_MAPERR;
    guard.signal.signalInfo = &gSignalInfo;
    guard.signal.userContext = userContext;
    // Lists the threads that exist now, so a test must start its helper threads before it calls
    // prepareContext.
    guard.allThreadsCount = nightjar::listThreads(guard.allThreads, nightjar::kMaximumThreads);
    // The run states are taken here, while the threads still run; once suspended they would no
    // longer show what they were doing.
    for (int i = 0; i < guard.allThreadsCount; ++i)
        guard.threadRunStates[i] = nightjar::threadRunState(guard.allThreads[i]);
    return context;
}

// Gives each test a fresh image cache and a report path in a scratch folder of its own.
class ReportWriter : public ::testing::Test {
protected:
    void SetUp() override { nightjar::imageCacheRefresh(); }
    // Declared before path, whose initializer uses it: members are initialized in the order of
    // their declaration.
    ScratchFolder folder;
    QString path = folder.qtPath() + "/CrashReport-test.json";
};

TEST_F(ReportWriter, StandardReportOfASignal)
{
    // The lambda only produces the report. The file is what it leaves behind, and the checks after
    // it read nothing else.
    ASSERT_TRUE(crashreporttest::passesInChild([this] {
        gRelease = false;
        std::thread crashed([] { crashreportFaultingCaller(); });
        // The two parked threads and the thread that writes give the report at least three threads
        // besides the crashed one.
        std::thread parked1([] {
            while (!gRelease.load())
                std::this_thread::yield();
        });
        std::thread parked2([] {
            while (!gRelease.load())
                std::this_thread::yield();
        });
        // Until the flag is set, the thread id and the registers passed on below may not be there
        // yet.
        while (gCaptured.load() == 0)
            std::this_thread::yield();
        nightjar::CrashContext* context = prepareContext(gCrashedThread, &gCrashedContext);
        // Suspended after the listing and before the write, so the stacks stand still while the
        // writer walks them.
        nightjar::suspendThreads(context->guard.allThreads, context->guard.allThreadsCount);
        nightjar::writeStandardReport(context, path.toUtf8().constData());
        // Resuming must come before the release and the joins: a suspended thread cannot see
        // gRelease, and join would wait for ever.
        nightjar::resumeThreads();
        gRelease = true;
        crashed.join();
        parked1.join();
        parked2.join();
        return true;
    }));
    EXPECT_TRUE(pythonParses(path));
    const auto report = parseFile(path);
    ASSERT_TRUE(report);
    // What names the crash first: the error, the crashed thread and the images its frames lie in;
    // the end marker last.
    EXPECT_EQ(memberNames(report), (std::vector<std::wstring>{L"report", L"crash", L"binary_images", L"other_threads",
                                                              L"other_binary_images", L"process", L"system",
                                                              L"system_atcrash", L"end_of_report"}));
    const auto header = report->getMember(L"report");
    EXPECT_EQ(memberNames(header), (std::vector<std::wstring>{L"version", L"id", L"process_name", L"timestamp",
                                                              L"timestamp_millis", L"type"}));
    EXPECT_EQ(header->getMember(L"version")->getString(), L"3.1.0");
    EXPECT_EQ(header->getMember(L"type")->getString(), L"standard");
    EXPECT_EQ(header->getMember(L"id")->getString(), L"0A1B2C3D-0000-4000-8000-00000000ABCD");
    // The system text was put in as JSON, not as a quoted string, so its members can be reached
    // directly.
    EXPECT_EQ(report->getMember(L"system")->getMember(L"machine")->getString(), L"x86_64");

    EXPECT_EQ(memberNames(report->getMember(L"crash")), (std::vector<std::wstring>{L"error", L"crashed_thread"}));
    const auto error = report->getMember(L"crash")->getMember(L"error");
    EXPECT_EQ(memberNames(error), (std::vector<std::wstring>{L"address", L"signal", L"type"}));
    // The fault address 0x10 from prepareContext, written as a decimal number.
    EXPECT_EQ(error->getMember(L"address")->getNumber(), 16);
    EXPECT_EQ(error->getMember(L"type")->getString(), L"signal");
    const auto signal = error->getMember(L"signal");
    // On Linux SIGSEGV is 11 and SEGV_MAPERR is 1; the report carries both the numbers and the
    // names.
    EXPECT_EQ(signal->getMember(L"signal")->getNumber(), 11);
    EXPECT_EQ(signal->getMember(L"name")->getString(), L"SIGSEGV");
    EXPECT_EQ(signal->getMember(L"code")->getNumber(), 1);
    EXPECT_EQ(signal->getMember(L"code_name")->getString(), L"SEGV_MAPERR");

    // Collects the start addresses of the images that a thread's frames lie in. A frame that
    // belongs to no known image has no object_addr and is passed over.
    const auto imagesOf = [](const auto& thread) {
        QSet<qulonglong> images;
        const auto frames = thread->getMember(L"backtrace")->getMember(L"contents");
        for (size_t f = 0; f < frames->getCount(); ++f) {
            const auto frame = frames->getAt(int(f));
            if (!frame->getMember(L"object_addr")->isNull())
                images.insert(qulonglong(frame->getMember(L"object_addr")->getNumber()));
        }
        return images;
    };
    // Checks the members of every image in an array and returns the start addresses. The set drops
    // duplicates, so its size equals the array's count only if no image is listed twice.
    const auto listed = [](const auto& array) {
        QSet<qulonglong> images;
        for (size_t i = 0; i < array->getCount(); ++i) {
            const auto image = array->getAt(int(i));
            EXPECT_EQ(memberNames(image), (std::vector<std::wstring>{L"image_addr", L"image_vmaddr", L"image_size",
                                                                     L"name", L"uuid", L"cpu_type", L"cpu_subtype"}));
            images.insert(qulonglong(image->getMember(L"image_addr")->getNumber()));
        }
        EXPECT_EQ(size_t(images.size()), array->getCount()) << "each image once";
        return images;
    };

    const auto crashed = report->getMember(L"crash")->getMember(L"crashed_thread");
    EXPECT_EQ(memberNames(crashed), (std::vector<std::wstring>{L"index", L"crashed", L"stack", L"name", L"backtrace",
                                                               L"registers", L"state", L"current_thread"}));
    EXPECT_TRUE(crashed->getMember(L"crashed")->getBoolean());
    // The current thread is the one that writes the report, and here that is not the one that
    // crashed.
    EXPECT_FALSE(crashed->getMember(L"current_thread")->getBoolean());
    EXPECT_FALSE(crashed->getMember(L"stack")->getMember(L"overflow")->getBoolean());
    EXPECT_FALSE(crashed->getMember(L"registers")->getMember(L"basic")->getMember(L"rip")->isNull());
    const auto frames = crashed->getMember(L"backtrace")->getMember(L"contents");
    std::vector<std::wstring> symbols;
    for (size_t f = 0; f < frames->getCount(); ++f)
        symbols.push_back(frames->getAt(int(f))->getMember(L"symbol_name")->getString());
    // Guards the two indexed reads below.
    ASSERT_GE(symbols.size(), 2u);
    // Frames run from the innermost outwards, so the function that captured the registers precedes
    // its caller.
    EXPECT_EQ(symbols[0], L"crashreportFaultingFunction");
    EXPECT_EQ(symbols[1], L"crashreportFaultingCaller");
    EXPECT_EQ(memberNames(frames->getAt(1)), (std::vector<std::wstring>{L"object_addr", L"object_name", L"symbol_addr",
                                                                        L"symbol_name", L"instruction_addr"}));
    EXPECT_EQ(frames->getAt(1)->getMember(L"object_name")->getString(), L"crashreport_tests");
    const QSet<qulonglong> crashedImages = listed(report->getMember(L"binary_images"));
    // The first image list holds exactly the images needed for the crashed thread's frames, no
    // more and no fewer.
    EXPECT_EQ(crashedImages, imagesOf(crashed));

    // The other threads in their order, every one named.
    const auto others = report->getMember(L"other_threads");
    ASSERT_GE(others->getCount(), 3u);
    // Starts with the crashed thread's index, so that an other thread using the same number shows
    // up as a missing entry in the count below.
    std::set<int64_t> indexes{crashed->getMember(L"index")->getNumber()};
    int currentCount = 0;
    QSet<qulonglong> otherImages;
    int64_t previous = -1;
    for (size_t i = 0; i < others->getCount(); ++i) {
        const auto thread = others->getAt(int(i));
        EXPECT_FALSE(thread->getMember(L"crashed")->getBoolean());
        // Registers are written for the crashed thread only.
        EXPECT_TRUE(thread->getMember(L"registers")->isNull());
        EXPECT_FALSE(thread->getMember(L"name")->isNull());
        const int64_t index = thread->getMember(L"index")->getNumber();
        // Indexes must rise strictly but may leave a gap, where the crashed thread would have
        // stood.
        EXPECT_GT(index, previous);
        previous = index;
        indexes.insert(index);
        currentCount += thread->getMember(L"current_thread")->getBoolean();
        otherImages += imagesOf(thread);
    }
    // All the others plus the crashed thread: no index occurs twice.
    EXPECT_EQ(indexes.size(), others->getCount() + 1);
    // Exactly one of the others is the writing thread.
    EXPECT_EQ(currentCount, 1);
    const QSet<qulonglong> laterImages = listed(report->getMember(L"other_binary_images"));
    EXPECT_FALSE(laterImages.intersects(crashedImages));
    // The second list holds what the other threads need beyond the first. An image used by both
    // sides stays in binary_images alone.
    EXPECT_EQ(laterImages, otherImages - crashedImages);
}

TEST_F(ReportWriter, AnOverflowedStackKeepsTheLast150Frames)
{
    // 250 frame records in a buffer: the chain counts 250 frames.
    std::vector<uintptr_t> records(2 * 250);
    for (int i = 0; i < 250; ++i) {
        // Each record is laid out as on an x86-64 stack, the address of the caller's record
        // followed by the return address. The 0 in the last record ends the chain.
        records[2 * i] = i < 249 ? reinterpret_cast<uintptr_t>(&records[2 * (i + 1)]) : 0;
        records[2 * i + 1] = 0x1000 + i;
    }
    ucontext_t user;
    memset(&user, 0, sizeof user);
    // The instruction pointer is frame 0, and the return address 0x1000 + i belongs to frame i +
    // 1.
    user.uc_mcontext.gregs[REG_RIP] = 0x5000;
    user.uc_mcontext.gregs[REG_RBP] = greg_t(reinterpret_cast<uintptr_t>(records.data()));
    user.uc_mcontext.gregs[REG_RSP] = greg_t(reinterpret_cast<uintptr_t>(records.data()));
    // No running thread has an id this high on Linux, so the frames can come only from the
    // registers given here.
    nightjar::CrashContext* context = prepareContext(0x7ffffffe, &user);
    context->guard.threadTracingEnabled = false;
    nightjar::writeStandardReport(context, path.toUtf8().constData());

    const auto report = parseFile(path);
    EXPECT_EQ(report->getMember(L"other_threads")->getCount(), 0u); // without thread tracing only the crashed thread
    const auto thread = report->getMember(L"crash")->getMember(L"crashed_thread");
    // Of 250 frames the innermost 100 are skipped and 150 remain. Frame 0 is 0x5000 and frame n is
    // 0x1000 + n - 1, so the first one kept, frame 100, is 0x1000 + 99.
    EXPECT_EQ(thread->getMember(L"backtrace")->getMember(L"contents")->getCount(), 150u);
    EXPECT_EQ(thread->getMember(L"backtrace")->getMember(L"skipped")->getNumber(), 100);
    EXPECT_EQ(
        thread->getMember(L"backtrace")->getMember(L"contents")->getAt(0)->getMember(L"instruction_addr")->getNumber(),
        0x1000 + 99);
    EXPECT_TRUE(thread->getMember(L"stack")->getMember(L"overflow")->getBoolean());
    // The writer also sets the flag in the guard, not just in the file.
    EXPECT_TRUE(context->guard.isStackOverflow);
}

TEST_F(ReportWriter, AnExistingReportIsNotOverwrittenAndAMissingFolderWritesNothing)
{
    // A null user context means that there are no saved registers; the thread named as crashed is
    // the one that runs this test.
    nightjar::CrashContext* context = prepareContext(nightjar::currentThread(), nullptr);
    nightjar::writeStandardReport(context, path.toUtf8().constData());
    QFile first(path);
    ASSERT_TRUE(first.open(QIODevice::ReadOnly));
    const QByteArray content = first.readAll();
    // A different id makes the second report differ from the first, so equal bytes prove that the
    // file was left alone.
    nightjar::captureSetContextText(&context->crashID, "another");
    nightjar::writeStandardReport(context, path.toUtf8().constData());
    QFile second(path);
    ASSERT_TRUE(second.open(QIODevice::ReadOnly));
    EXPECT_EQ(second.readAll(), content);

    const QString missing = folder.qtPath() + "/no/such/folder/CrashReport-x.json";
    // The writer does not create missing parent folders; it has to return without a file.
    nightjar::writeStandardReport(context, missing.toUtf8().constData());
    EXPECT_FALSE(QFile::exists(missing));
}

// Adds three values that JSON cannot hold as they are: text that is not JSON, a number that is not
// a number, and a byte that UTF-8 does not allow.
void badCallback(const nightjar::ReportWriter* writer)
{
    writer->addJSONElement(writer, "bad", "abc");
    writer->addFloatingPointElement(writer, "nan", std::nan(""));
    writer->addStringElement(writer, "text", "x\xFFy");
}

TEST_F(ReportWriter, ClientSectionWithInvalidValues)
{
    nightjar::CrashContext* context = prepareContext(nightjar::currentThread(), nullptr);
    context->onCrashNotify = badCallback;
    nightjar::writeStandardReport(context, path.toUtf8().constData());
    context->onCrashNotify = nullptr;
    EXPECT_TRUE(pythonParses(path));
    const std::optional<QVariantMap> report = NightjarJSONDictionaryFromFile(path);
    ASSERT_TRUE(report);
    const QVariantMap user = report->value("user_atcrash").toMap();
    // The invalid fragment is kept as plain text beside the error, so the rest of the report stays
    // readable.
    EXPECT_EQ(user.value("bad").toMap(),
              (QVariantMap{{"error", "Invalid JSON data: Invalid data"}, {"json_data", "abc"}}));
    // Only the member's presence is asked for, not the form in which NaN is written.
    EXPECT_TRUE(user.contains("nan"));
    // The byte 0xFF becomes U+FFFD, whose UTF-8 form is EF BF BD; the letters around it survive.
    EXPECT_EQ(user.value("text").toString(), QString::fromUtf8("x\xEF\xBF\xBDy"));
}

void callbackLeavingItsObjectOpen(const nightjar::ReportWriter* writer)
{
    // Left without its end on purpose: the writer has to close the object itself.
    writer->beginObject(writer, "open");
    writer->addBooleanElement(writer, "closed", false);
}

// The end marker is the report's own last member, whatever a section left open.
TEST_F(ReportWriter, TheEndMarkerComesLastAtTheTopEvenAfterASectionLeftOpen)
{
    nightjar::CrashContext* context = prepareContext(nightjar::currentThread(), nullptr);
    context->onCrashNotify = callbackLeavingItsObjectOpen;
    nightjar::writeStandardReport(context, path.toUtf8().constData());
    context->onCrashNotify = nullptr;
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray written = file.readAll();
    // Compared as raw bytes because a QVariantMap sorts its keys and would hide which member came
    // last.
    EXPECT_TRUE(written.endsWith(R"("user_atcrash":{"open":{"closed":false}},"end_of_report":true})"))
        << written.right(80).toStdString();
    const std::optional<QVariantMap> report = NightjarJSONDictionaryFromData(written);
    ASSERT_TRUE(report);
    EXPECT_EQ(report->value("end_of_report"), true);
}

// The minimal report leaves out the other threads, the process and the system sections, but keeps
// the end marker that shows it was finished.
TEST_F(ReportWriter, MinimalReport)
{
    nightjar::CrashContext* context = prepareContext(nightjar::currentThread(), nullptr);
    nightjar::writeMinimalReport(context, path.toUtf8().constData());
    EXPECT_TRUE(pythonParses(path));
    const auto report = parseFile(path);
    ASSERT_TRUE(report);
    EXPECT_EQ(memberNames(report),
              (std::vector<std::wstring>{L"report", L"crash", L"binary_images", L"end_of_report"}));
    EXPECT_EQ(report->getMember(L"report")->getMember(L"type")->getString(), L"minimal");
    EXPECT_EQ(memberNames(report->getMember(L"crash")), (std::vector<std::wstring>{L"error", L"crashed_thread"}));
    // The crashed thread's state, present in the standard report, is absent here.
    EXPECT_TRUE(report->getMember(L"crash")->getMember(L"crashed_thread")->getMember(L"state")->isNull());
    const auto images = report->getMember(L"binary_images");
    // Only the program's own image is listed.
    ASSERT_EQ(images->getCount(), 1u);
    EXPECT_EQ(images->getAt(0)->getMember(L"name")->getString(),
              QString(nightjar::imageCacheMainImage()->path).toStdWString());
}

#if defined(KESTRIN_HAVE_ALLOCATOR_HOOKS)
// Counts only while gCounting is true, so that allocations made by the test itself stay out of the
// sum.
std::atomic<bool> gCounting{false};
std::atomic<int> gAllocations{0};
// Runs inside malloc, so it must not allocate: that would call the hook again. Atomic operations
// are all it uses.
void countMalloc(const volatile void*, size_t)
{
    if (gCounting.load(std::memory_order_relaxed))
        gAllocations.fetch_add(1);
}
void ignoreFree(const volatile void*) {}
#endif

// A suspended thread may hold the allocator's lock, and a writer that allocated then could wait
// for ever. This is why the count must be exactly 0, for both kinds of report.
TEST_F(ReportWriter, WritingAllocatesNothing)
{
#if defined(KESTRIN_HAVE_ALLOCATOR_HOOKS)
    nightjar::CrashContext* context = prepareContext(nightjar::currentThread(), nullptr);
    if (__sanitizer_install_malloc_and_free_hooks(countMalloc, ignoreFree) == 0)
        GTEST_SKIP() << "this build has no allocator hooks";
    // Both paths are converted before the counting starts, because toUtf8 allocates.
    const QByteArray standard = path.toUtf8();
    const QByteArray minimal = (folder.qtPath() + "/RecrashReport-test.json").toUtf8();
    gCounting = true;
    nightjar::writeStandardReport(context, standard.constData());
    nightjar::writeMinimalReport(context, minimal.constData());
    gCounting = false;
    EXPECT_EQ(gAllocations.load(), 0);
    // Shows that the count of 0 was not reached by writing nothing.
    EXPECT_TRUE(QFile::exists(path));
    // The hook does see allocations.
    gCounting = true;
    // strdup allocates exactly once, which takes the count from 0 to 1. Without this check, a hook
    // that is never called would pass the test too.
    free(strdup("counted"));
    gCounting = false;
    EXPECT_EQ(gAllocations.load(), 1);
#else
    GTEST_SKIP() << "this build has no sanitizer allocator hooks";
#endif
}

} // namespace
