/*
 * Checks how stack frames and threads are built from their four sources: crash report entries,
 * live addresses, textual call stack lines and stored JSON, and how they are written back. Frames
 * from a report are matched to binary images by load address. Live frames get their image at once
 * but their symbol only when symbolicateIfNeeded() runs. Thread tests build on the frames, reading
 * a recorded crash report and also capturing the threads of the running test process.
 */
#include "crashreport/reports/NightjarStackframe.h"
#include "crashreport/reports/NightjarThread.h"

#include "crashreport/capture/ImageCache.h"
#include "crashreport/support/NightjarJSON.h"
#include "crashreport/tests/LogCapture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

// C linkage keeps the symbol name unmangled, so the tests can compare it with plain text. Without
// noinline the compiler might fold the call away; the function sits outside the unnamed namespace
// to keep external linkage.
extern "C" __attribute__((noinline)) int crashreportStackframeFunction(int value) { return value * 7 + 1; }

namespace {

// The load address and the file's own address differ, so a test can tell which one a frame took
// over.
QVariantMap image(qulonglong address, const char* name)
{
    return {{"image_addr", address},
            {"image_vmaddr", 0x1000},
            {"name", name},
            {"uuid", "00112233-4455-6677-8899-AABBCCDDEEFF"}};
}

TEST(Stackframe, DictionaryKeysAndAddresses)
{
    NightjarStackframe frame;
    frame.machoFile = "libfoo.so";
    frame.method = "foo";
    frame.machoUuid = "UUID";
    frame.frameAddress = 0x1a;
    frame.symbolAddress = 0x10;
    frame.machoLoadAddress = 0x7f00;
    frame.machoVmAddress = 0;
    frame.isPc = true;
    frame.type = "cocoa";
    frame.codeIdentifier = "id";
    frame.columnNumber = 4;
    frame.file = "foo.cpp";
    frame.inProject = 1;
    frame.lineNumber = 12;
    const QVariantMap json = frame.toDictionary();
    // The map sorts its keys, hence the alphabetical list. isLR is missing because the frame never
    // set it.
    EXPECT_EQ(json.keys(), (QStringList{"codeIdentifier", "columnNumber", "file", "frameAddress", "inProject", "isPC",
                                        "lineNumber", "machoFile", "machoLoadAddress", "machoUUID", "machoVMAddress",
                                        "method", "symbolAddress", "type"}));
    EXPECT_EQ(json.value("frameAddress"), "0x1a");
    EXPECT_EQ(json.value("machoLoadAddress"), "0x7f00");
    // An address of 0 that was set is still written; only unset fields are left out.
    EXPECT_EQ(json.value("machoVMAddress"), "0x0");

    // A value of the wrong type is dropped without rejecting the frame: lineNumber is text here,
    // so it stays unset and is absent when the frame is written again.
    const NightjarStackframe back =
        NightjarStackframe::frameFromJson({{"frameAddress", "0x1a"}, {"isLR", true}, {"lineNumber", "x"}});
    EXPECT_EQ(back.frameAddress, 26u);
    EXPECT_TRUE(back.isLr);
    EXPECT_FALSE(back.lineNumber);
    EXPECT_EQ(back.toDictionary(), (QVariantMap{{"frameAddress", "0x1a"}, {"isLR", true}}));
    // Addresses are accepted as text only, so the number 26 gives nothing. The 0x prefix is
    // optional: "ff" reads as 255.
    EXPECT_FALSE(NightjarStackframe::hexNumberFromJson(26));
    EXPECT_EQ(NightjarStackframe::hexNumberFromJson("ff"), 255u);
}

TEST(Stackframe, FromReportEntries)
{
    const QVariantList images{image(0x5000, "/usr/lib/libfoo.so"), image(0x9000, "/usr/bin/kestrin")};
    // An instruction address with no object and no program counter mark gives no frame.
    EXPECT_FALSE(NightjarStackframe::frameFromCrashReportFrame({{"instruction_addr", 1}}, images));
    const auto found = NightjarStackframe::frameFromCrashReportFrame({{"instruction_addr", 0x5123},
                                                                      {"object_addr", 0x5000},
                                                                      {"object_name", "libfoo.so"},
                                                                      {"symbol_name", "foo"},
                                                                      {"symbol_addr", 0x5100}},
                                                                     images);
    ASSERT_TRUE(found);
    // The image whose image_addr equals the frame's object_addr, 0x5000, supplies file, UUID and
    // file address. Its full path wins over the frame's shorter object_name.
    EXPECT_EQ(found->machoFile, QString("/usr/lib/libfoo.so"));
    EXPECT_EQ(found->machoVmAddress, 0x1000u);
    EXPECT_EQ(found->machoUuid, QString("00112233-4455-6677-8899-AABBCCDDEEFF"));
    EXPECT_EQ(found->method, QString("foo"));

    // A program counter outside every object is dropped; one whose image record a cut report lost
    // keeps what the frame says.
    EXPECT_FALSE(NightjarStackframe::frameFromCrashReportFrame({{"instruction_addr", 0x10}, {"isPC", true}}, images));
    // With an empty image list the lookup cannot succeed, but the non-zero object address shows
    // the frame lay in some object, so the frame's own names are used.
    const auto cutAway = NightjarStackframe::frameFromCrashReportFrame({{"instruction_addr", 0x7123},
                                                                        {"object_addr", 0x7000},
                                                                        {"object_name", "kestrin"},
                                                                        {"symbol_name", "f"},
                                                                        {"isPC", true}},
                                                                       {});
    ASSERT_TRUE(cutAway);
    EXPECT_EQ(cutAway->method, QString("f"));
    EXPECT_EQ(cutAway->machoFile, QString("kestrin"));

    // Capturing starts only here, so the log holds nothing from the calls above and the exact
    // comparison below works.
    crashreporttest::LogCapture log;
    const auto kept =
        NightjarStackframe::frameFromCrashReportFrame({{"instruction_addr", 0x7123}, {"object_addr", 0x7000}}, images);
    ASSERT_TRUE(kept);
    // Two images are listed and neither starts at 0x7000, so the frame is kept and one warning is
    // logged.
    EXPECT_EQ(log.lines(), QStringList{"[Nightjar] [WARN] NightjarStackframe: no image found for address 0x7000"});
    NightjarStackframe::frameFromCrashReportFrame({{"instruction_addr", 0x7123}, {"object_addr", 0x7000}}, {images[0]});
    EXPECT_EQ(log.lines().size(), 1); // one image listed: no warning
}

TEST(Stackframe, ReportTracesKeep200Frames)
{
    QVariantList entries;
    for (int i = 0; i < 250; ++i)
        entries.append(QVariantMap{{"instruction_addr", 0x5000 + i}, {"object_addr", 0x5000}});
    // The 250 entries are all valid, so the drop to 200 comes from the limit alone.
    EXPECT_EQ(NightjarStacktrace::initWithTrace(entries, {image(0x5000, "libfoo.so")}).trace.size(), 200u);
}

TEST(Stackframe, LiveAddressesAreSymbolicatedOnce)
{
    const auto function = reinterpret_cast<uintptr_t>(&crashreportStackframeFunction);
    // Address 1 lies in no image and yields no frame, so three addresses give two frames. The
    // other two are chosen to sit on the function's first byte once each lookup rule is applied.
    const uintptr_t addresses[] = {function + 1, 1, function};
    std::vector<NightjarStackframe> frames = NightjarStackframe::stackframesWithAddresses(addresses, 3);
    ASSERT_EQ(frames.size(), 2u);
    EXPECT_EQ(frames[0].machoLoadAddress, nightjar::imageCacheMainImage()->header);
    // The image is known right after construction while the method is still empty, which shows
    // that symbol lookup is deferred.
    EXPECT_FALSE(frames[0].method);
    // A return address points just past the call, which may already be the next function. Here
    // function + 1 minus one byte is exactly function.
    frames[0].symbolicateIfNeeded(); // a return address: looked up one byte earlier
    EXPECT_EQ(frames[0].method, QString("crashreportStackframeFunction"));
    EXPECT_EQ(frames[0].symbolAddress, function);
    // This frame's address is the function's first byte. Treated as a return address it would be
    // looked up at function - 1, before the function begins, so the flag must be set before
    // symbolicating.
    frames[1].isPc = true; // the program counter itself
    frames[1].symbolicateIfNeeded();
    EXPECT_EQ(frames[1].method, QString("crashreportStackframeFunction"));
    // A method that is already set must survive another call, so a frame can be symbolicated
    // repeatedly without losing a name.
    frames[0].method = "kept";
    frames[0].symbolicateIfNeeded();
    EXPECT_EQ(frames[0].method, QString("kept"));
}

TEST(Stackframe, CallStackSymbolLines)
{
    // The line that does not fit the pattern is dropped. In the first line the offset "+ 12" is
    // cut from the method; the last line has no symbol, so its address text 0x10 becomes the
    // method.
    const std::vector<NightjarStackframe> frames = NightjarStackframe::stackframesWithCallStackSymbols(
        {"3   libfoo.so   0x00007f0012345678 foo + 12", "not a frame", "4   bar   0x10"});
    ASSERT_EQ(frames.size(), 2u);
    EXPECT_EQ(frames[0].frameAddress, 0x00007f0012345678u);
    EXPECT_EQ(frames[0].machoFile, QString("libfoo.so"));
    EXPECT_EQ(frames[0].method, QString("foo"));
    EXPECT_EQ(frames[1].method, QString("0x10"));
}

TEST(Thread, FromTheProbesReport)
{
    const std::optional<QVariantMap> report =
        NightjarJSONDictionaryFromFile(KESTRIN_TEST_DATA "/crash_probe-segv.json");
    ASSERT_TRUE(report);
    const std::vector<NightjarThread> threads = NightjarThread::threadsFromArray(
        report->value("crash").toMap().value("threads").toList(), report->value("binary_images").toList());
    ASSERT_EQ(threads.size(), 1u);
    const NightjarThread& crashed = threads[0];
    EXPECT_TRUE(crashed.errorReportingThread());
    ASSERT_FALSE(crashed.stacktrace.empty());
    // Only the innermost frame is a program counter. The callers' frames hold return addresses,
    // and marking them as program counters would turn off the one-byte step back when they are
    // looked up.
    EXPECT_TRUE(crashed.stacktrace[0].isPc);
    EXPECT_EQ(crashed.stacktrace[0].method, QString("crashProbeSegv"));
    EXPECT_TRUE(crashed.stacktrace[0].machoFile->endsWith("crash_probe"));
    EXPECT_TRUE(crashed.stacktrace[0].machoUuid);
    EXPECT_TRUE(crashed.stacktrace[0].machoVmAddress);
    for (size_t i = 1; i < crashed.stacktrace.size(); ++i)
        EXPECT_FALSE(crashed.stacktrace[i].isPc);
}

TEST(Thread, JsonForms)
{
    // Type 0 is written as "cocoa". The two unset optionals produce no keys, while the empty stack
    // trace is still written as an empty list.
    NightjarThread thread("3", std::nullopt, false, 0, std::nullopt, {});
    EXPECT_EQ(
        thread.toJson(),
        (QVariantMap{{"id", "3"}, {"errorReportingThread", false}, {"type", "cocoa"}, {"stacktrace", QVariantList{}}}));
    const auto other = NightjarThread::threadFromJson(QVariantMap{
        {"id", "1"}, {"type", "reactnativejs"}, {"stacktrace", QVariantList{QVariantMap{{"frameAddress", "0x1"}}}}});
    ASSERT_TRUE(other);
    EXPECT_EQ(other->type, 2u);
    EXPECT_EQ(other->toJson().value("type"), "reactnativejs");
    EXPECT_EQ(other->stacktrace.size(), 1u);
    // A type text that is not recognised is not kept: "anything" comes back out as reactnativejs.
    EXPECT_EQ(NightjarThread::threadFromJson(QVariantMap{{"type", "anything"}})->toJson().value("type"),
              "reactnativejs");
    EXPECT_FALSE(NightjarThread::threadFromJson(std::nullopt));
    EXPECT_EQ(NightjarThread::runStateName(3), QString("TH_STATE_WAITING"));
    EXPECT_FALSE(NightjarThread::runStateName(-1));
}

TEST(Thread, LiveCapture)
{
    // The parked threads hold references to these atomics, so they must be joined before the test
    // returns.
    std::atomic<bool> release{false};
    std::atomic<int> started{0};
    std::vector<std::thread> parked;
    for (int i = 0; i < 5; ++i) {
        parked.emplace_back([&] {
            started++;
            while (!release.load())
                std::this_thread::yield();
        });
    }
    // Waiting until all five are running makes sure the capture can see them.
    while (started.load() < 5)
        std::this_thread::yield();
    // Made-up addresses for the calling thread. Finding 0x1000 at the top later proves that the
    // given stack was used instead of a captured one.
    QVariantList caller;
    for (int i = 0; i < 400; ++i)
        caller.append(qulonglong(0x1000 + i));

    const std::vector<NightjarThread> all = NightjarThread::allThreads(true, caller);
    // Five parked threads plus this one make six; more are allowed because libraries may run
    // threads of their own.
    EXPECT_GE(all.size(), 6u);
    int reporting = 0;
    for (size_t i = 0; i < all.size(); ++i) {
        // Thread ids are positions in the list, written as text.
        EXPECT_EQ(all[i].id, QString::number(i));
        if (all[i].errorReportingThread()) {
            ++reporting;
            // The 400 caller addresses are cut to 150 from the outer end, since the first frame is
            // still 0x1000.
            EXPECT_EQ(all[i].stacktrace.size(), 150u);
            EXPECT_EQ(all[i].stacktrace[0].frameAddress, 0x1000u);
        }
    }
    EXPECT_EQ(reporting, 1);
    // Without the all-threads flag only the calling thread is returned, and it is still marked as
    // the reporting one.
    const std::vector<NightjarThread> one = NightjarThread::allThreads(false, caller);
    ASSERT_EQ(one.size(), 1u);
    EXPECT_TRUE(one[0].errorReportingThread());

    // The test runs on the main thread: no main-thread capture from here, but from another.
    EXPECT_FALSE(NightjarThread::mainThread());
    std::optional<NightjarThread> main;
    // Joining at once means main is fully written before it is read below.
    std::thread([&] { main = NightjarThread::mainThread(); }).join();
    ASSERT_TRUE(main);
    EXPECT_EQ(main->id, "0");
    EXPECT_FALSE(main->stacktrace.empty());

    // This has to come before the joins, because the parked threads spin until they see it.
    release = true;
    for (auto& thread : parked)
        thread.join();
}

} // namespace
