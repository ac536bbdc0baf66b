/*
 * Gives hand-made crash reports to the diagnosis and compares the sentence that comes back, or the
 * lack of one. Small helpers build the error and the crashed thread, and a third joins them into
 * the nested dictionaries of a full report whose process is "kestrin". A table covers the causes
 * and which of them wins when several fit; a missing report and the minimal shape are checked
 * after it.
 */
#include "crashreport/reports/NightjarCrashDoctor.h"

#include <gtest/gtest.h>

namespace {

// The crashed thread is put second, behind one that did not crash, so the diagnosis has to go by
// the "crashed" flag and not by position. The process name is what tells the program's own frames
// from those of libraries.
QVariantMap report(const QVariantMap& error, const QVariantMap& thread)
{
    return {
        {"report", QVariantMap{{"process_name", "kestrin"}}},
        {"crash", QVariantMap{{"error", error}, {"threads", QVariantList{QVariantMap{{"crashed", false}}, thread}}}}};
}

// Frames run from the innermost outwards: the first is the function that was running, and "main"
// comes last.
QVariantMap crashedThread(const QVariantList& frames, bool overflow)
{
    return {{"crashed", true},
            {"backtrace", QVariantMap{{"contents", frames}}},
            {"stack", QVariantMap{{"overflow", overflow}}}};
}

QVariantMap signalError(const char* name, qulonglong address)
{
    return {{"address", address}, {"signal", QVariantMap{{"name", name}}}, {"type", "signal"}};
}

// The name in an overflow comes from a function that recurses, if there is one. In memcpy, walk,
// walk, walk, main only walk repeats, so it is named although a library owns it. In memcpy, walk,
// save, walk, save, main two functions repeat, and the program's own save is named. Without
// recursion the program's innermost frame is taken, and without one of those the innermost frame
// of all.
TEST(NightjarCrashDoctor, Diagnoses)
{
    const QVariantList libraryFrames{QVariantMap{{"object_name", "libc.so.6"}, {"symbol_name", "memcpy"}}};
    // The program's frame stands behind a library's, so "recurse" is found only by comparing the
    // object name with the process name.
    const QVariantList appFrames{libraryFrames[0], QVariantMap{{"object_name", "kestrin"}, {"symbol_name", "recurse"}}};
    const QVariantMap libraryWalk{{"object_name", "libfoo.so"}, {"symbol_name", "walk"}};
    // The mangled name of wallet::save(), which the expected sentence shows in readable form.
    const QVariantMap programSave{{"object_name", "kestrin"}, {"symbol_name", "_ZN6wallet4saveEv"}};
    const QVariantMap programMain{{"object_name", "kestrin"}, {"symbol_name", "main"}};
    // The two forms contradict each other on purpose: the signal alone would give the math error.
    // Address 16 appears in the sentence as 0x10.
    const QVariantMap machBadAccess{{"address", 16},
                                    {"mach", QVariantMap{{"exception_name", "EXC_BAD_ACCESS"}}},
                                    {"signal", QVariantMap{{"name", "SIGFPE"}}}};
    const struct {
        const char* what;
        QVariantMap report;
        // No value means that no diagnosis is expected. Some rows also fix the order of the
        // checks: SIGFPE at address 0 is a math error and not a null pointer, and SIGSEGV at 0
        // inside szone_malloc_should_clear is corrupted memory.
        std::optional<QString> expected;
    } cases[] = {
        {"overflow without a frame of the process",
         report(signalError("SIGSEGV", 8), crashedThread(libraryFrames, true)), QString("Stack overflow in memcpy")},
        {"overflow without a recursion", report(signalError("SIGSEGV", 8), crashedThread(appFrames, true)),
         QString("Stack overflow in recurse")},
        {"a library's recursion",
         report(signalError("SIGSEGV", 8),
                crashedThread({libraryFrames[0], libraryWalk, libraryWalk, libraryWalk, programMain}, true)),
         QString("Stack overflow in walk")},
        {"the program's recursion through a library, demangled",
         report(
             signalError("SIGSEGV", 8),
             crashedThread({libraryFrames[0], libraryWalk, programSave, libraryWalk, programSave, programMain}, true)),
         QString("Stack overflow in wallet::save()")},
        {"no names",
         report(signalError("SIGSEGV", 8), crashedThread({QVariantMap{{"instruction_addr", 0x1234}}}, true)),
         QString("Stack overflow in an unnamed function at 0x1234")},
        {"null pointer", report(signalError("SIGSEGV", 0), crashedThread(appFrames, false)),
         QString("Attempted to dereference null pointer.")},
        {"garbage pointer", report(signalError("SIGSEGV", 16), crashedThread(appFrames, false)),
         QString("Attempted to dereference garbage pointer 0x10.")},
        {"math", report(signalError("SIGFPE", 0), crashedThread(appFrames, false)),
         QString("Math error (usually caused from division by 0).")},
        {"mach form wins over the signal", report(machBadAccess, crashedThread(appFrames, false)),
         QString("Attempted to dereference garbage pointer 0x10.")},
        {"corruption",
         report(signalError("SIGSEGV", 0),
                crashedThread({QVariantMap{{"symbol_name", "szone_malloc_should_clear"}}}, false)),
         QString("Rogue memory write has corrupted memory.")},
        {"abort", report(signalError("SIGABRT", 0), crashedThread(appFrames, false)),
         QString("The program aborted itself (abort was called).")},
        {"bus error", report(signalError("SIGBUS", 0x7f00), crashedThread(appFrames, false)),
         QString("Attempted to access memory that cannot be reached at 0x7f00 (bus error).")},
        {"an unknown signal", report(signalError("SIGUSR1", 0), crashedThread(appFrames, false)), std::nullopt},
        {"unexpected type", QVariantMap{{"crash", "not a dictionary"}}, std::nullopt},
    };
    // The rows do not depend on each other, and EXPECT lets the later ones run after a failure;
    // the text of the row says which one failed.
    for (const auto& row : cases)
        EXPECT_EQ(NightjarCrashDoctor::diagnose(row.report), row.expected) << row.what;
    EXPECT_EQ(NightjarCrashDoctor::diagnose(std::nullopt), std::nullopt);

    // A minimal report names its crashed thread directly.
    const QVariantMap minimal{{"crash", QVariantMap{{"crashed_thread", crashedThread(appFrames, true)},
                                                    {"error", signalError("SIGSEGV", 0)}}},
                              {"report", QVariantMap{{"process_name", "kestrin"}}}};
    // The address is 0 here, yet the overflow is reported: the overflow flag counts before the
    // null pointer.
    EXPECT_EQ(NightjarCrashDoctor::diagnose(minimal), QString("Stack overflow in recurse"));
}

} // namespace
