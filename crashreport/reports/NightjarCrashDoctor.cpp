#include "crashreport/reports/NightjarCrashDoctor.h"

#include <QVariantList>

namespace {

// A report part of the wrong kind: the diagnosis gives up.
struct WrongShape {};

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

bool corruptsMemory(const QVariantMap& frame)
{
    const QString symbol = text(frame.value(QStringLiteral("symbol_name")));
    return symbol == QStringLiteral("objc_autoreleasePoolPush") ||
           symbol == QStringLiteral("free_list_checksum_botch") ||
           symbol == QStringLiteral("szone_malloc_should_clear") ||
           (symbol == QStringLiteral("lookUpMethod") &&
            text(frame.value(QStringLiteral("object_name"))) == QStringLiteral("libobjc.A.dylib"));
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
        frames.append(dictionaryOrEmpty(frame));
    }

    if (dictionaryOrEmpty(thread.value(QStringLiteral("stack"))).value(QStringLiteral("overflow")).toBool()) {
        QString symbol = QStringLiteral("(null)");
        for (const QVariant& frame : frames) {
            const QVariantMap entry = frame.toMap();
            if (text(entry.value(QStringLiteral("object_name"))) == processName) {
                const QString name = text(entry.value(QStringLiteral("symbol_name")));
                symbol = name.isNull() ? QStringLiteral("(null)") : name;
                break;
            }
        }
        return QStringLiteral("Stack overflow in ") + symbol;
    }
    for (const QVariant& frame : frames) {
        if (corruptsMemory(frame.toMap()))
            return QStringLiteral("Rogue memory write has corrupted memory.");
    }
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
        if (address == 0)
            return QStringLiteral("Attempted to dereference null pointer.");
        return QStringLiteral("Attempted to dereference garbage pointer 0x%1.").arg(address, 0, 16);
    }
    return std::nullopt;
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
