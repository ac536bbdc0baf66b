/*
 * Finds one sentence that explains a crash report, or none. Containers and texts are read through
 * three strict readers: a missing or null value reads as empty, and one of another kind throws
 * WrongShape, which diagnose turns into no answer. diagnoseReport tries the causes in a fixed
 * order and the first that fits wins: a stack overflow, a frame that points to damaged memory,
 * then the Mach exception, or the signal when the report has no Mach part.
 */
#include "crashreport/reports/NightjarCrashDoctor.h"

#include "crashreport/support/NightjarDemangle.h"

#include <QVariantList>

namespace {

// A report part of the wrong kind: the diagnosis gives up.
struct WrongShape {};

// Throws on another kind because toMap() alone would quietly give an empty map and the diagnosis
// would go on without those facts. Empty for missing or null lets callers chain lookups through
// absent members.
QVariantMap dictionaryOrEmpty(const QVariant& value)
{
    if (!value.isValid() || value.typeId() == QMetaType::Nullptr)
        return {};
    if (value.typeId() != QMetaType::QVariantMap)
        throw WrongShape{};
    return value.toMap();
}

QVariantList list(const QVariant& value)
{
    if (!value.isValid() || value.typeId() == QMetaType::Nullptr)
        return {};
    if (value.typeId() != QMetaType::QVariantList)
        throw WrongShape{};
    return value.toList();
}

QString text(const QVariant& value)
{
    if (!value.isValid() || value.typeId() == QMetaType::Nullptr)
        return {};
    if (value.typeId() != QMetaType::QString)
        throw WrongShape{};
    return value.toString();
}

// Reads both layouts: "crashed_thread" on its own, or the "threads" list that
// NightjarFixupCrashReport builds, where the first entry marked "crashed" is taken. The key's
// presence decides, so a null "crashed_thread" gives an empty map and the list is not searched.
QVariantMap crashedThread(const QVariantMap& crash)
{
    if (crash.contains(QStringLiteral("crashed_thread")))
        return dictionaryOrEmpty(crash.value(QStringLiteral("crashed_thread")));
    for (const QVariant& thread : list(crash.value(QStringLiteral("threads")))) {
        const QVariantMap entry = dictionaryOrEmpty(thread);
        if (entry.value(QStringLiteral("crashed")).toBool())
            return entry;
    }
    return {};
}

// Symbols are compared whole, as the report stores them. lookUpMethod counts only in
// libobjc.A.dylib, because another image can have a function of that name.
bool corruptsMemory(const QVariantMap& frame)
{
    const QString symbol = text(frame.value(QStringLiteral("symbol_name")));
    return symbol == QStringLiteral("objc_autoreleasePoolPush") ||
           symbol == QStringLiteral("free_list_checksum_botch") ||
           symbol == QStringLiteral("szone_malloc_should_clear") ||
           (symbol == QStringLiteral("lookUpMethod") &&
            text(frame.value(QStringLiteral("object_name"))) == QStringLiteral("libobjc.A.dylib"));
}

// The function a stack overflowed in: the first, from the top of the stack, that appears again
// below it (the recursion), the program's own before a library's; without a recursion, the top
// frame's function.
QString overflowingFunction(const QVariantList& frames, const QString& processName)
{
    // The two lists run in parallel: index i is the same frame in both, so a frame without a
    // symbol adds an empty name instead of being left out.
    QStringList names;
    QList<bool> ours;
    for (const QVariant& frame : frames) {
        const QVariantMap entry = frame.toMap();
        names.append(text(entry.value(QStringLiteral("symbol_name"))));
        ours.append(text(entry.value(QStringLiteral("object_name"))) == processName);
    }
    const auto first = [&](bool recursing, bool programOnly) -> std::optional<QString> {
        for (qsizetype i = 0; i < names.size(); ++i) {
            // With the frames memcpy, parse, visit, parse, main, all but memcpy the program's own,
            // the first round skips memcpy and stops at parse: searched from index 2 on, the name
            // turns up again at index 3.
            if (names[i].isEmpty() || (programOnly && !ours[i]) || (recursing && names.indexOf(names[i], i + 1) < 0))
                continue;
            return nightjarDemangledSymbolName(names[i]);
        }
        return std::nullopt;
    };
    // Recursion outranks ownership: a library function that repeats is chosen before a program
    // function that appears once. Without any recursion, the topmost named frame of the program
    // comes before that of a library.
    for (const auto& [recursing, programOnly] : {std::pair{true, true}, {true, false}, {false, true}, {false, false}}) {
        if (const std::optional<QString> name = first(recursing, programOnly))
            return *name;
    }
    if (!frames.isEmpty()) {
        const qulonglong address = frames.front().toMap().value(QStringLiteral("instruction_addr")).toULongLong();
        return QStringLiteral("an unnamed function at 0x%1").arg(address, 0, 16);
    }
    return QStringLiteral("an unknown function");
}

// What the signals that say nothing more of themselves mean.
std::optional<QString> signalText(const QString& signalName, qulonglong address)
{
    if (signalName == QStringLiteral("SIGABRT"))
        return QStringLiteral("The program aborted itself (abort was called).");
    if (signalName == QStringLiteral("SIGBUS"))
        return QStringLiteral("Attempted to access memory that cannot be reached at 0x%1 (bus error).")
            .arg(address, 0, 16);
    if (signalName == QStringLiteral("SIGILL"))
        return QStringLiteral("Attempted to execute an illegal instruction.");
    if (signalName == QStringLiteral("SIGTRAP"))
        return QStringLiteral("Stopped at a trap or breakpoint instruction.");
    if (signalName == QStringLiteral("SIGPIPE"))
        return QStringLiteral("Wrote to a pipe or socket that has no reader.");
    if (signalName == QStringLiteral("SIGSYS"))
        return QStringLiteral("Made a system call that is not allowed.");
    if (signalName == QStringLiteral("SIGXFSZ"))
        return QStringLiteral("Wrote past the file-size limit.");
    return std::nullopt;
}

std::optional<QString> diagnoseReport(const QVariantMap& report)
{
    const QVariantMap crash = dictionaryOrEmpty(report.value(QStringLiteral("crash")));
    const QVariantMap thread = crashedThread(crash);
    const QVariantMap error = dictionaryOrEmpty(crash.value(QStringLiteral("error")));
    const QString processName =
        text(dictionaryOrEmpty(report.value(QStringLiteral("report"))).value(QStringLiteral("process_name")));
    QVariantList frames;
    for (const QVariant& frame :
         list(dictionaryOrEmpty(thread.value(QStringLiteral("backtrace"))).value(QStringLiteral("contents")))) {
        // Each frame's kind is checked here, so the plain toMap() calls on frames further on
        // cannot hide a wrong one.
        frames.append(dictionaryOrEmpty(frame));
    }

    // Running off the stack usually ends in a bad access too, so this test must come before the
    // pointer sentences, which would blame a garbage pointer.
    if (dictionaryOrEmpty(thread.value(QStringLiteral("stack"))).value(QStringLiteral("overflow")).toBool())
        return QStringLiteral("Stack overflow in ") + overflowingFunction(frames, processName);
    for (const QVariant& frame : frames) {
        if (corruptsMemory(frame.toMap()))
            return QStringLiteral("Rogue memory write has corrupted memory.");
    }
    // The key's presence counts, not its content: once "mach" is there the signal is ignored. A
    // report with EXC_CRASH and SIGABRT therefore gets no sentence from here on.
    const bool hasMach = error.contains(QStringLiteral("mach"));
    const QString machName =
        text(dictionaryOrEmpty(error.value(QStringLiteral("mach"))).value(QStringLiteral("exception_name")));
    const QString signalName =
        text(dictionaryOrEmpty(error.value(QStringLiteral("signal"))).value(QStringLiteral("name")));
    if (hasMach ? machName == QStringLiteral("EXC_ARITHMETIC") : signalName == QStringLiteral("SIGFPE")) {
        return QStringLiteral("Math error (usually caused from division by 0).");
    }
    if (hasMach ? machName == QStringLiteral("EXC_BAD_ACCESS") : signalName == QStringLiteral("SIGSEGV")) {
        const qulonglong address = error.value(QStringLiteral("address")).toULongLong();
        // A missing address also converts to 0 and ends here.
        if (address == 0)
            return QStringLiteral("Attempted to dereference null pointer.");
        return QStringLiteral("Attempted to dereference garbage pointer 0x%1.").arg(address, 0, 16);
    }
    return hasMach ? std::nullopt : signalText(signalName, error.value(QStringLiteral("address")).toULongLong());
}

} // namespace

std::optional<QString> NightjarCrashDoctor::diagnose(const std::optional<QVariantMap>& report)
{
    if (!report)
        return std::nullopt;
    try {
        return diagnoseReport(*report);
    } catch (const WrongShape&) {
        return std::nullopt;
    }
}
