/*
 * Writes a crash as a JSON report: section functions call a table of operations, which hand each
 * element to the encoder, whose bytes pass through a buffered writer to the file. The standard
 * report goes from the error to the crashed thread, its images, the other threads, and then system
 * and user data, so that the most telling parts reach the disk first. Frames mark the images they
 * lie in, and the image sections are written from those marks, so threads have to come before
 * images. The standard report's writer is also published in an atomic pointer, through which a
 * deadline can finish the file early. The minimal report is a smaller path with the error, the
 * crashed thread and the main image.
 */
#include "crashreport/capture/ReportWriter.h"

#include "crashreport/capture/BufferedWriter.h"
#include "crashreport/capture/CrashContext.h"
#include "crashreport/capture/ImageCache.h"
#include "crashreport/capture/JsonEncoder.h"
#include "crashreport/capture/NightjarRunContextRecord.h"
#include "crashreport/capture/ReportSpace.h"
#include "crashreport/capture/StackReading.h"
#include "crashreport/capture/SymbolLookup.h"
#include "crashreport/capture/SystemQueries.h"
#include "crashreport/capture/ThreadSuspension.h"

#include <atomic>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace nightjar {

namespace {

// Both buffers are arrays on the stack of the function writing the report, so their sizes add to
// what that stack has to hold at crash time.
constexpr int kStandardBufferSize = 4096;
constexpr int kMinimalBufferSize = 512;
// The most frames written for one thread. writeThread keeps an address array of this length on its
// stack: 150 addresses of 8 bytes are 1200 bytes.
constexpr int kMaximumBacktrace = 150;
// A chain of this many frames counts as an overflow. It has to stay above kMaximumBacktrace,
// because writeThread subtracts that from the depth to get the number of skipped frames.
constexpr int kOverflowFrames = 200;
constexpr int kFilePiece = 512;

// The standard report being written, for the deadline.
std::atomic<BufferedWriter*> gReportUnderway{nullptr};

// Indexed by run state minus one, so the order is part of the meaning: state 3 is
// "TH_STATE_WAITING".
const char* const kRunStateNames[] = {"TH_STATE_RUNNING", "TH_STATE_STOPPED", "TH_STATE_WAITING",
                                      "TH_STATE_UNINTERRUPTIBLE", "TH_STATE_HALTED"};

// Indexed by exception type minus one: type 1 is "EXC_BAD_ACCESS", type 10 "EXC_CRASH". A longer
// table needs the bound in writeError raised with it.
const char* const kMachExceptionNames[] = {
    "EXC_BAD_ACCESS", "EXC_BAD_INSTRUCTION", "EXC_ARITHMETIC",   "EXC_EMULATION", "EXC_SOFTWARE",
    "EXC_BREAKPOINT", "EXC_SYSCALL",         "EXC_MACH_SYSCALL", "EXC_RPC_ALERT", "EXC_CRASH"};

// Indexed by the code itself, 0 to 50, so an entry put in the middle would rename the codes after
// it. writeError holds the upper bound as a number.
const char* const kKernelReturnNames[] = {"KERN_SUCCESS",
                                          "KERN_INVALID_ADDRESS",
                                          "KERN_PROTECTION_FAILURE",
                                          "KERN_NO_SPACE",
                                          "KERN_INVALID_ARGUMENT",
                                          "KERN_FAILURE",
                                          "KERN_RESOURCE_SHORTAGE",
                                          "KERN_NOT_RECEIVER",
                                          "KERN_NO_ACCESS",
                                          "KERN_MEMORY_FAILURE",
                                          "KERN_MEMORY_ERROR",
                                          "KERN_ALREADY_IN_SET",
                                          "KERN_NOT_IN_SET",
                                          "KERN_NAME_EXISTS",
                                          "KERN_ABORTED",
                                          "KERN_INVALID_NAME",
                                          "KERN_INVALID_TASK",
                                          "KERN_INVALID_RIGHT",
                                          "KERN_INVALID_VALUE",
                                          "KERN_UREFS_OVERFLOW",
                                          "KERN_INVALID_CAPABILITY",
                                          "KERN_RIGHT_EXISTS",
                                          "KERN_INVALID_HOST",
                                          "KERN_MEMORY_PRESENT",
                                          "KERN_MEMORY_DATA_MOVED",
                                          "KERN_MEMORY_RESTART_COPY",
                                          "KERN_INVALID_PROCESSOR_SET",
                                          "KERN_POLICY_LIMIT",
                                          "KERN_INVALID_POLICY",
                                          "KERN_INVALID_OBJECT",
                                          "KERN_ALREADY_WAITING",
                                          "KERN_DEFAULT_SET",
                                          "KERN_EXCEPTION_PROTECTED",
                                          "KERN_INVALID_LEDGER",
                                          "KERN_INVALID_MEMORY_CONTROL",
                                          "KERN_INVALID_SECURITY",
                                          "KERN_NOT_DEPRESSED",
                                          "KERN_TERMINATED",
                                          "KERN_LOCK_SET_DESTROYED",
                                          "KERN_LOCK_UNSTABLE",
                                          "KERN_LOCK_OWNED",
                                          "KERN_LOCK_OWNED_SELF",
                                          "KERN_SEMAPHORE_DESTROYED",
                                          "KERN_RPC_SERVER_TERMINATED",
                                          "KERN_RPC_TERMINATE_ORPHAN",
                                          "KERN_RPC_CONTINUE_ORPHAN",
                                          "KERN_NOT_SUPPORTED",
                                          "KERN_NODE_DOWN",
                                          "KERN_NOT_WAITING",
                                          "KERN_OPERATION_TIMED_OUT",
                                          "KERN_CODESIGN_ERROR"};

// The table's context pointer is untyped; initialiseWriter puts the encoder there, and the
// operations below rely on finding it.
JsonEncodeContext* encoder(const ReportWriter* writer) { return static_cast<JsonEncodeContext*>(writer->context); }

// The operations of the table.
void addBoolean(const ReportWriter* w, const char* name, bool value) { jsonAddBooleanElement(encoder(w), name, value); }
void addFloatingPoint(const ReportWriter* w, const char* name, double value)
{
    jsonAddFloatingPointElement(encoder(w), name, value);
}
void addInteger(const ReportWriter* w, const char* name, int64_t value)
{
    jsonAddIntegerElement(encoder(w), name, value);
}
void addUInteger(const ReportWriter* w, const char* name, uint64_t value)
{
    jsonAddUIntegerElement(encoder(w), name, value);
}
void addString(const ReportWriter* w, const char* name, const char* value)
{
    jsonAddStringElement(encoder(w), name, value, -1);
}
// The length is explicit because binary data may contain zero bytes, which would end a text.
void addData(const ReportWriter* w, const char* name, const char* value, int length)
{
    jsonAddDataElement(encoder(w), name, value, length);
}
// Data that is not at hand in one block is written as one begin, a number of appends and one end,
// with no other element in between.
void beginData(const ReportWriter* w, const char* name) { jsonBeginDataElement(encoder(w), name); }
void appendData(const ReportWriter* w, const char* value, int length)
{
    jsonAppendDataElement(encoder(w), value, length);
}
void endData(const ReportWriter* w) { jsonEndDataElement(encoder(w)); }
void addUUID(const ReportWriter* w, const char* name, const unsigned char* uuid)
{
    jsonAddUUIDElement(encoder(w), name, uuid);
}
void beginObject(const ReportWriter* w, const char* name) { jsonBeginObject(encoder(w), name); }
void beginArray(const ReportWriter* w, const char* name) { jsonBeginArray(encoder(w), name); }
void endContainer(const ReportWriter* w) { jsonEndContainer(encoder(w)); }

// Streams a file into one JSON string through a small stack buffer, so the file's size does not
// matter for memory. A file that cannot be opened adds no element; an empty one adds an empty
// string.
void addTextFile(const ReportWriter* w, const char* name, const char* filePath)
{
    const int fd = open(filePath, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return;
    if (jsonBeginStringElement(encoder(w), name) == 0) {
        char piece[kFilePiece];
        ssize_t got;
        // An interrupted read enters the loop with got at -1, appends nothing and reads again. End
        // of file or another error ends the string with what was read so far.
        while ((got = read(fd, piece, sizeof piece)) > 0 || (got < 0 && errno == EINTR)) {
            if (got > 0 && jsonAppendStringElement(encoder(w), piece, int(got)) != 0)
                break;
        }
        // Reached after a failed append as well, since the string was begun; a failed begin skips
        // it.
        jsonEndStringElement(encoder(w));
    }
    close(fd);
}

// Adds a file's content as raw JSON under name. A file that cannot be opened, is empty or fails
// its first read adds nothing.
void addJSONFile(const ReportWriter* w, const char* name, const char* filePath)
{
    const int fd = open(filePath, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return;
    JsonEncodeContext* context = encoder(w);
    char piece[kFilePiece];
    ssize_t got = read(fd, piece, sizeof piece);
    // The first piece goes through the raw-element test and writes the element's prefix.
    if (got > 0 && jsonAddJSONElement(context, name, piece, int(got)) == 0) {
        // Later pieces continue a value already begun, so they go straight to the output callback,
        // without a name, a separator or escaping. The first failed write ends the copy.
        while ((got = read(fd, piece, sizeof piece)) > 0 || (got < 0 && errno == EINTR)) {
            if (got > 0 && context->write(piece, int(got), context->userData) != 0)
                break;
        }
    }
    close(fd);
}

// A raw JSON text that fails its test is written as an object saying why, with the text.
void addJSON(const ReportWriter* w, const char* name, const char* json)
{
    const int error = jsonAddJSONElement(encoder(w), name, json, -1);
    if (error == 0)
        return;
    // Built in a fixed array, so no allocation is needed. The prefix takes 19 characters and the
    // terminator one, which leaves 80 for the reason; a longer reason is cut.
    char message[100];
    const char* prefix = "Invalid JSON data: ";
    const size_t prefixLength = strlen(prefix);
    memcpy(message, prefix, prefixLength);
    const char* reason = jsonStringForError(error);
    size_t length = strlen(reason);
    if (prefixLength + length > sizeof message - 1)
        length = sizeof message - 1 - prefixLength;
    memcpy(message + prefixLength, reason, length);
    message[prefixLength + length] = '\0';
    jsonBeginObject(encoder(w), name);
    jsonAddStringElement(encoder(w), "error", message, -1);
    jsonAddStringElement(encoder(w), "json_data", json, -1);
    jsonEndContainer(encoder(w));
}

// Connects the operations with one encoder. The report functions declare their writer without
// setting its members, so an operation added to the table has to be assigned here too. The writer
// keeps a plain pointer, so the encoder must live as long as the writer is used.
void initialiseWriter(ReportWriter* writer, JsonEncodeContext* context)
{
    writer->addBooleanElement = addBoolean;
    writer->addFloatingPointElement = addFloatingPoint;
    writer->addIntegerElement = addInteger;
    writer->addUIntegerElement = addUInteger;
    writer->addStringElement = addString;
    writer->addTextFileElement = addTextFile;
    writer->addJSONFileElement = addJSONFile;
    writer->addDataElement = addData;
    writer->beginDataElement = beginData;
    writer->appendDataElement = appendData;
    writer->endDataElement = endData;
    writer->addUUIDElement = addUUID;
    writer->addJSONElement = addJSON;
    writer->beginObject = beginObject;
    writer->beginArray = beginArray;
    writer->endContainer = endContainer;
    writer->context = context;
}

// Returns a pointer into path, not a copy: "/usr/lib/libm.so" gives "libm.so", and a path without
// a slash is returned whole.
const char* lastPathComponent(const char* path)
{
    const char* slash = strrchr(path, '/');
    return slash ? slash + 1 : path;
}

// Writes the complete "report" object, opened and closed here. The type text tells a reader which
// of the two reports it has.
void writeReportHeader(const ReportWriter* w, const CrashContext* context, const char* type)
{
    w->beginObject(w, "report");
    w->addStringElement(w, "version", "3.1.0");
    w->addStringElement(w, "id", context->crashID);
    w->addStringElement(w, "process_name", context->processName);
    timespec now{};
    const bool haveTime = clock_gettime(CLOCK_REALTIME, &now) == 0;
    // When the clock call fails, the seconds come from time() and the milliseconds are left out.
    w->addIntegerElement(w, "timestamp", haveTime ? int64_t(now.tv_sec) : int64_t(time(nullptr)));
    // The same reading in milliseconds: 12 s and 345,678,901 ns give 12 * 1000 + 345 = 12345.
    // Widening the seconds first keeps the product in 64 bits.
    if (haveTime)
        w->addIntegerElement(w, "timestamp_millis", int64_t(now.tv_sec) * 1000 + now.tv_nsec / 1'000'000);
    w->addStringElement(w, "type", type);
    w->endContainer(w);
}

// The machine context of a thread for the report; false when it has none.
bool threadMachineContext(const CrashContext* context, ThreadId thread, MachineContext* machine)
{
    const GuardContext& guard = context->guard;
    // For a signal, the registers at the moment of the crash are in the user context the kernel
    // gave the handler; by now the thread itself is running other code.
    if (thread == guard.offendingThread && guard.crashType == CrashTypeSignal) {
        return machineContextFromUserContext(guard.signal.userContext, machine);
    }
    // The writing thread is not suspended, so it has no saved registers to ask for. This test
    // follows the signal case, because the crashed thread may well be the one writing.
    if (thread == currentThread())
        return false;
    return suspendedThreadContext(thread, machine);
}

// Writes one frame and marks the image it lies in. exactAddress tells an instruction address,
// looked up as it is, from a return address, looked up one byte lower.
void writeFrame(const ReportWriter* w, uintptr_t address, bool exactAddress)
{
    w->beginObject(w, nullptr);
    SymbolInfo symbol;
    if (lookupSymbol(exactAddress ? address : address - 1, &symbol) && symbol.image) {
        // writeUsedImages picks images by this mark. The lookup hands out a const image, so the
        // cast is needed to set it.
        const_cast<LoadedImage*>(symbol.image)->usedInBacktrace.store(true, std::memory_order_relaxed);
        w->addUIntegerElement(w, "object_addr", symbol.image->header);
        w->addStringElement(w, "object_name", symbol.image->path ? lastPathComponent(symbol.image->path) : nullptr);
        if (symbol.symbolName) {
            w->addUIntegerElement(w, "symbol_addr", symbol.symbolAddress);
            w->addStringElement(w, "symbol_name", symbol.symbolName);
        }
    }
    // The address is written as it was found, not lowered by one, and also when no image or symbol
    // is known for it, so that it can still be resolved later.
    w->addUIntegerElement(w, "instruction_addr", address);
    w->endContainer(w);
}

// Every address but a walk's first (the instruction address) is a return address, looked up one
// byte earlier so that a call at the end of a function names that function and not the next.
void writeBacktrace(const ReportWriter* w, const uintptr_t* addresses, int count, int skipped, bool startsAtInstruction)
{
    w->beginObject(w, "backtrace");
    w->beginArray(w, "contents");
    // With frames skipped, the first one left is a return address as well, so exact lookup needs a
    // skipped count of 0 in addition to index 0.
    for (int i = 0; i < count; ++i)
        writeFrame(w, addresses[i], i == 0 && skipped == 0 && startsAtInstruction);
    w->endContainer(w);
    w->addIntegerElement(w, "skipped", skipped);
    w->endContainer(w);
}

// Writes the names and values by index, so this code is the same for both architectures; the
// register count and order come from MachineContext.
void writeRegisters(const ReportWriter* w, const MachineContext& machine)
{
    w->beginObject(w, "registers");
    w->beginObject(w, "basic");
    for (int i = 0; i < basicRegisterCount(); ++i)
        w->addUIntegerElement(w, basicRegisterName(i), basicRegisterValue(machine, i));
    w->endContainer(w);
    w->beginObject(w, "exception");
    for (int i = 0; i < exceptionRegisterCount(); ++i) {
        w->addUIntegerElement(w, exceptionRegisterName(i), exceptionRegisterValue(machine, i));
    }
    w->endContainer(w);
    w->endContainer(w);
}

// runState < 1 writes no "state"; member is nullptr inside the threads array. What tells the
// crash comes first (the overflow mark, the frames), so that a report cut short keeps it.
void writeThread(const ReportWriter* w, const char* member, const CrashContext* context, ThreadId thread, int index,
                 int runState)
{
    const GuardContext& guard = context->guard;
    const bool crashed = thread == guard.offendingThread;
    const bool current = thread == currentThread();
    // Left unset when threadMachineContext fails, so the uses below are behind hasMachine.
    MachineContext machine;
    const bool hasMachine = threadMachineContext(context, thread, &machine);

    uintptr_t addresses[kMaximumBacktrace];
    int count = 0;
    int skipped = 0;
    bool hasBacktrace = false;
    bool recorded = false;
    // A trace recorded with a C++ or NSException crash takes the place of a walk from the
    // registers. It also gives a backtrace when the thread has no machine context, as when it is
    // the one writing.
    if (crashed && guard.stackTrace && guard.stackTraceLength > 0 &&
        (guard.crashType == CrashTypeCPPException || guard.crashType == CrashTypeNSException)) {
        // A longer recorded trace is cut at its end to fit the array, and skipped stays 0.
        count = guard.stackTraceLength < kMaximumBacktrace ? guard.stackTraceLength : kMaximumBacktrace;
        memcpy(addresses, guard.stackTrace, sizeof addresses[0] * size_t(count));
        hasBacktrace = true;
        // Passed on as not starting at an instruction, so the first address of a recorded trace is
        // looked up as a return address too.
        recorded = true;
    } else if (hasMachine) {
        // The depth is measured before addresses are copied, because the number of frames to skip
        // depends on it and the array holds only 150.
        const StackReading reading = measureStack(machine, kMaximumStackDepth);
        // A very deep stack keeps its outermost frames, which show how a runaway recursion began:
        // a depth of 1000 skips 850 and one of 200 skips 50. Below 200 nothing is skipped, and the
        // walk starts at the innermost frame.
        if (reading.depth >= kOverflowFrames)
            skipped = reading.depth - kMaximumBacktrace;
        count = readStack(machine, reading, addresses, skipped, kMaximumBacktrace);
        hasBacktrace = true;
    }

    w->beginObject(w, member);
    w->addIntegerElement(w, "index", index);
    w->addBooleanElement(w, "crashed", crashed);
    // Overflow is reported for the crashed thread alone, and only when its stack pointer is known.
    // Skipped frames are enough to set the mark, even if the guard did not.
    if (crashed && hasMachine && stackPointer(machine) != 0) {
        w->beginObject(w, "stack");
        w->addBooleanElement(w, "overflow", guard.isStackOverflow || skipped > 0);
        w->endContainer(w);
    }
    // Every thread's name, not only the writing thread's: the others are read from /proc.
    char name[64];
    if (threadName(thread, name, sizeof name))
        w->addStringElement(w, "name", name);
    if (hasBacktrace)
        writeBacktrace(w, addresses, count, skipped, !recorded);
    if (crashed && hasMachine)
        writeRegisters(w, machine);
    // The check keeps the index within the five names; a state of 0, used for unknown, falls
    // outside and writes nothing.
    if (runState >= 1 && runState <= 5)
        w->addStringElement(w, "state", kRunStateNames[runState - 1]);
    w->addBooleanElement(w, "current_thread", current);
    w->endContainer(w);
}

// Writes the value as lower-case hexadecimal text without leading zeros: 26 becomes "0x1a" and 0
// becomes "0x0".
void writeHexCode(const ReportWriter* w, const char* name, uint64_t value)
{
    // Room for the prefix, the 16 digits of the largest value and the terminator, 19 characters in
    // all.
    char text[20] = "0x";
    char digits[16];
    int count = 0;
    // Takes the lowest four bits first, so the digits are gathered in reverse and turned round
    // below. The test at the end lets 0 still yield one digit.
    do {
        digits[count++] = "0123456789abcdef"[value & 0xF];
        value >>= 4;
    } while (value != 0);
    char* out = text + 2;
    while (count > 0)
        *out++ = digits[--count];
    *out = '\0';
    w->addStringElement(w, name, text);
}

// Writes the "error" object: the address and reason common to the crash types, then a "type" text
// and an object of the same name with the details. It reads isStackOverflow, so that has to be
// settled before the call.
void writeError(const ReportWriter* w, const CrashContext* context)
{
    const GuardContext& guard = context->guard;
    w->beginObject(w, "error");
    w->addUIntegerElement(w, "address", guard.faultAddress);
    if (guard.crashReason)
        w->addStringElement(w, "reason", guard.crashReason);
    switch (guard.crashType) {
    case CrashTypeMachException: {
        const uint32_t type = guard.machException.type;
        // A copy, so that the correction below changes the report and not the guard. With type 1
        // on an overflowed stack, code 2 (KERN_PROTECTION_FAILURE) is written as 1
        // (KERN_INVALID_ADDRESS).
        uint64_t code = guard.machException.code;
        // A protection failure on an overflowed stack is reported as the bad address it is.
        if (type == 1 && code == 2 && guard.isStackOverflow)
            code = 1;
        w->beginObject(w, "mach");
        w->addUIntegerElement(w, "exception", type);
        if (type >= 1 && type <= 10)
            w->addStringElement(w, "exception_name", kMachExceptionNames[type - 1]);
        writeHexCode(w, "code", code);
        // Code 0 is written as a number without a name, although the table has one for it.
        if (code != 0) {
            const char* codeName = code <= 50 ? kKernelReturnNames[code] : nullptr;
            // Codes 257 to 260 have names of their own: 258 gives index 1, "EXC_ARM_DA_DEBUG".
            // Codes outside both ranges leave codeName null and are written as numbers alone.
            if (code >= 257 && code <= 260) {
                const char* const armNames[] = {"EXC_ARM_DA_ALIGN", "EXC_ARM_DA_DEBUG", "EXC_ARM_SP_ALIGN",
                                                "EXC_ARM_SWP"};
                codeName = armNames[code - 257];
            }
            if (codeName)
                w->addStringElement(w, "code_name", codeName);
        }
        writeHexCode(w, "subcode", guard.machException.subcode);
        w->endContainer(w);
        w->addStringElement(w, "type", "mach");
        break;
    }
    case CrashTypeSignal: {
        const siginfo_t* info = guard.signal.signalInfo;
        // Without signal information both numbers are written as 0, so the "signal" object still
        // has its members.
        const int number = info ? info->si_signo : 0;
        const int code = info ? info->si_code : 0;
        w->beginObject(w, "signal");
        w->addUIntegerElement(w, "signal", uint64_t(number));
        if (const char* name = signalName(number))
            w->addStringElement(w, "name", name);
        w->addIntegerElement(w, "code", code);
        if (const char* codeName = signalCodeName(number, code))
            w->addStringElement(w, "code_name", codeName);
        w->endContainer(w);
        w->addStringElement(w, "type", "signal");
        break;
    }
    case CrashTypeCPPException:
        w->addStringElement(w, "type", "cpp_exception");
        w->beginObject(w, "cpp_exception");
        w->addStringElement(w, "name", guard.cppException.name);
        w->endContainer(w);
        break;
    case CrashTypeNSException:
        w->addStringElement(w, "type", "nsexception");
        w->beginObject(w, "nsexception");
        w->addStringElement(w, "name", guard.nsException.name);
        // The user info is already JSON text and is added raw; if it fails the test, addJSON
        // writes it as a string beside the error.
        if (guard.nsException.userInfo)
            w->addJSONElement(w, "userInfo", guard.nsException.userInfo);
        w->endContainer(w);
        break;
    // Other crash types keep the address and any reason but get no "type" member.
    default: break;
    }
    w->endContainer(w);
}

// Writes one image with its load address, size and build identity, which a reader needs to turn
// frame addresses into symbols. The CPU values are asked for by name and do not depend on the
// image.
void writeImage(const ReportWriter* w, const LoadedImage& image)
{
    w->beginObject(w, nullptr);
    w->addUIntegerElement(w, "image_addr", image.header);
    w->addUIntegerElement(w, "image_vmaddr", image.textAddress);
    w->addUIntegerElement(w, "image_size", image.textSize);
    w->addStringElement(w, "name", image.path);
    w->addUUIDElement(w, "uuid", image.uuid);
    w->addIntegerElement(w, "cpu_type", sysctlIntForName("hw.cputype"));
    w->addIntegerElement(w, "cpu_subtype", sysctlIntForName("hw.cpusubtype"));
    w->endContainer(w);
}

// The marks live in the shared image cache and outlast a report, so they are reset before the
// first frame is written. Otherwise images marked for an earlier report would be listed, or left
// out as already written.
void clearImageMarks()
{
    for (const LoadedImage* image = imageCacheHead(); image; image = image->next.load(std::memory_order_acquire)) {
        auto* record = const_cast<LoadedImage*>(image);
        record->usedInBacktrace.store(false, std::memory_order_relaxed);
        record->writtenInReport.store(false, std::memory_order_relaxed);
    }
}

// The images the frames written so far lie in, each once per report.
void writeUsedImages(const ReportWriter* w, const char* name)
{
    w->beginArray(w, name);
    for (const LoadedImage* image = imageCacheHead(); image; image = image->next.load(std::memory_order_acquire)) {
        // The exchange sets the written mark and tells whether it was already set. An image used
        // by both the crashed thread and another one is thus listed in "binary_images" and not
        // again in "other_binary_images".
        if (image->usedInBacktrace.load(std::memory_order_relaxed) &&
            !const_cast<LoadedImage*>(image)->writtenInReport.exchange(true, std::memory_order_relaxed)) {
            writeImage(w, *image);
        }
    }
    w->endContainer(w);
}

// Writes memory, foreground and disk figures. The descriptor is that of the report's file, so the
// disk is the one the report is written to.
void writeSystemAtCrash(const ReportWriter* w, const CrashContext* context, int fd)
{
    // Refreshes the shared record first, so the free memory read below is that of the crash and
    // not of the last regular update.
    NightjarRunContextUpdateMemory();
    w->beginObject(w, "system_atcrash");
    w->beginObject(w, "memory");
    w->addUIntegerElement(w, "free", nightjarRunContext ? nightjarRunContext->hostMemoryFree : 0);
    w->endContainer(w);
    w->beginObject(w, "application_stats");
    w->addBooleanElement(w, "application_in_foreground", context->state.applicationIsInForeground);
    w->addFloatingPointElement(w, "active_time_since_launch", context->state.activeDurationSinceLaunch);
    w->addFloatingPointElement(w, "background_time_since_launch", context->state.backgroundDurationSinceLaunch);
    w->endContainer(w);
    struct statvfs volume {};
    // When the call fails, the "disk" object is left out rather than filled with zeros.
    if (fstatvfs(fd, &volume) == 0) {
        w->beginObject(w, "disk");
        // Blocks open to ordinary users times the fragment size: 1000 blocks of 4096 bytes are
        // 4,096,000 bytes. The cast makes the product 64 bits wide.
        w->addUIntegerElement(w, "free", uint64_t(volume.f_bavail) * volume.f_frsize);
        w->addUIntegerElement(w, "size", uint64_t(volume.f_blocks) * volume.f_frsize);
        w->endContainer(w);
    }
    w->endContainer(w);
}

// Closes what a section left open, puts the end marker last in the report and ends it.
void endReport(JsonEncodeContext* context)
{
    // Level 1 is the report's outermost object, left open so that the marker becomes its member.
    // An unbalanced user callback is one way to arrive here with more levels open.
    while (context->containerLevel > 1)
        jsonEndContainer(context);
    jsonAddBooleanElement(context, kReportEndMarker, true);
    jsonEndEncode(context);
}

// Reports hold the user's breadcrumbs and metadata: the owner's alone.
int openReport(const char* path) { return path ? open(path, O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600) : -1; }

// Searches the guard's parallel arrays, where one index stands for the same thread in both. A
// thread not listed gets 0, for which writeThread writes no state.
int threadRunState(const GuardContext& guard, ThreadId thread)
{
    for (int i = 0; i < guard.allThreadsCount; ++i) {
        if (guard.allThreads[i] == thread)
            return guard.threadRunStates[i];
    }
    return 0;
}

// Gives the thread's place in the guard's list, the same number the loop over the other threads
// uses. A thread not listed gets 0, like the first one.
int positionOf(const GuardContext& guard, ThreadId thread)
{
    for (int i = 0; i < guard.allThreadsCount; ++i) {
        if (guard.allThreads[i] == thread)
            return i;
    }
    return 0;
}

} // namespace

// Returns 0 once the error section has reached the file, whatever happens to later writes; before
// that, the errno of the failure. crashStateKept decides what becomes of a file that did not get
// so far: true removes it, false leaves it.
int writeStandardReport(CrashContext* context, const char* path, bool crashStateKept)
{
    int error = 0;
    const int fd = openReportFile(path, &error);
    if (fd < 0)
        return error;
    char buffer[kStandardBufferSize];
    BufferedWriter file;
    bufferedWriterOpen(&file, fd, buffer, sizeof buffer);
    // The pointer leads to a local of this function, so both ways out below clear it before they
    // return.
    gReportUnderway.store(&file);
    GuardContext& guard = context->guard;
    // Before any walk: the walks by the unwind tables need every loaded image.
    imageCacheAddLoadedAtCrash();
    // Has to come before the first frame is written, since writing frames sets the marks.
    clearImageMarks();
    // The guard told an overflow by the fault address; a chain this deep counts as one too.
    MachineContext crashedMachine;
    // Settled before writeError, which uses the mark to correct the code. The depth is measured
    // only when the guard has not found an overflow already, and no further than the 200 frames
    // that decide it.
    if (!guard.isStackOverflow && threadMachineContext(context, guard.offendingThread, &crashedMachine)) {
        guard.isStackOverflow = measureStack(crashedMachine, kOverflowFrames).depth >= kOverflowFrames;
    }

    JsonEncodeContext encoderContext;
    jsonBeginEncode(&encoderContext, false, bufferedWriterJsonCallback, &file);
    ReportWriter writer;
    initialiseWriter(&writer, &encoderContext);
    const ReportWriter* w = &writer;

    // What names the crash first, so that a report cut short by a file-size limit or a full disk
    // still names it: the error, the crashed thread and the images its frames lie in.
    w->beginObject(w, nullptr);
    writeReportHeader(w, context, "standard");
    w->beginObject(w, "crash");
    writeError(w, context);
    // Whether the crash reached the file at all: a report that does not name it is no report.
    if (!bufferedWriterFlush(&file)) {
        gReportUnderway.store(nullptr);
        // Unlinked or cut to its written length, the file is closed on both branches.
        if (crashStateKept) {
            unlink(path);
            close(fd);
        } else {
            finishReportFile(fd);
        }
        // EIO stands in when the flush failed without the writer recording an error number.
        return file.error != 0 ? file.error : EIO;
    }
    // Written inside "crash", which stays open after the error for this purpose. Its frames mark
    // the images for the section that follows.
    writeThread(w, "crashed_thread", context, guard.offendingThread, positionOf(guard, guard.offendingThread),
                threadRunState(guard, guard.offendingThread));
    w->endContainer(w);
    writeUsedImages(w, "binary_images");
    w->beginArray(w, "other_threads");
    // With thread tracing off, "other_threads" is still written, as an empty array.
    if (guard.threadTracingEnabled) {
        for (int i = 0; i < guard.allThreadsCount; ++i) {
            // The index is the position in the full list, so the crashed thread leaves a gap: if
            // it is at 2, the others are 0, 1 and 3.
            if (guard.allThreads[i] != guard.offendingThread)
                writeThread(w, nullptr, context, guard.allThreads[i], i, guard.threadRunStates[i]);
        }
    }
    w->endContainer(w);
    writeUsedImages(w, "other_binary_images");
    w->beginObject(w, "process");
    w->endContainer(w);
    // The system information is ready-made JSON. It goes to the encoder directly, so a text that
    // fails the test does not get the error object addJSON would write.
    if (context->systemInfo)
        jsonAddJSONElement(&encoderContext, "system", context->systemInfo, -1);
    writeSystemAtCrash(w, context, fd);
    // The callback comes after the report's own sections, so trouble in it costs none of them
    // their place in the encoder. It writes into an object opened for it.
    if (context->onCrashNotify) {
        w->beginObject(w, "user_atcrash");
        context->onCrashNotify(w);
        w->endContainer(w);
    }
    endReport(&encoderContext);
    bufferedWriterFlush(&file);
    // Cleared after the last flush and before the descriptor is closed, so that
    // finishReportUnderway does not later take a file that is already closed.
    gReportUnderway.store(nullptr);
    finishReportFile(fd);
    return 0;
}

// Ends the standard report early, keeping the bytes encoded so far; the open JSON is not closed
// and no end marker is added here. Returns false when no report is underway. The writer it uses
// lies on the stack of writeStandardReport, so that call must not have returned.
bool finishReportUnderway()
{
    // Taking the pointer and clearing it in one step means that a second call finds nothing and
    // does not close the file again.
    BufferedWriter* file = gReportUnderway.exchange(nullptr);
    if (!file)
        return false;
    bufferedWriterFlush(file);
    finishReportFile(file->fd);
    return true;
}

// Writes the short report with a smaller buffer and without the other threads, system data or user
// callback. It has no result: a file that cannot be created, for instance because one exists at
// path, leaves nothing behind.
void writeMinimalReport(CrashContext* context, const char* path)
{
    // Creates a new file directly and leaves the reserved room for the standard report.
    const int fd = openReport(path);
    if (fd < 0)
        return;
    char buffer[kMinimalBufferSize];
    BufferedWriter file;
    bufferedWriterOpen(&file, fd, buffer, sizeof buffer);
    JsonEncodeContext encoderContext;
    jsonBeginEncode(&encoderContext, false, bufferedWriterJsonCallback, &file);
    ReportWriter writer;
    initialiseWriter(&writer, &encoderContext);
    const ReportWriter* w = &writer;
    const GuardContext& guard = context->guard;

    w->beginObject(w, nullptr);
    writeReportHeader(w, context, "minimal");
    w->beginObject(w, "crash");
    writeError(w, context);
    // The run state is passed as 0, so no "state" is written for the thread.
    writeThread(w, "crashed_thread", context, guard.offendingThread, positionOf(guard, guard.offendingThread), 0);
    w->endContainer(w);
    w->beginArray(w, "binary_images");
    // Just the main program's image is listed, whatever images the frames lie in, so the marks
    // need no clearing here. Without a main image the array stays empty.
    if (const LoadedImage* program = imageCacheMainImage())
        writeImage(w, *program);
    w->endContainer(w);
    endReport(&encoderContext);
    bufferedWriterFlush(&file);
    // A plain close is enough: this file was made empty, with no reserved room to cut off.
    close(fd);
}

} // namespace nightjar
