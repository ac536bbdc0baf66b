#pragma once

#include "crashreport/reports/NightjarCrashReportFixup.h"

#include <QStringList>
#include <QVariantMap>

namespace crashreporttest {

// A crash report's threads as its readers see them (the fix-up puts every thread into
// crash.threads): the crashed one, or the first with the name given; empty when there is none.
inline QVariantMap reportThread(const QVariantMap& report, const QString& name = {})
{
    for (const QVariant& thread : NightjarFixupCrashReport(report).value("crash").toMap().value("threads").toList()) {
        const QVariantMap fields = thread.toMap();
        if (name.isEmpty() ? fields.value("crashed").toBool() : fields.value("name") == name)
            return fields;
    }
    return {};
}

// The symbol names of a thread's frames, innermost first ("" where none was found).
inline QStringList backtraceSymbols(const QVariantMap& thread)
{
    QStringList symbols;
    for (const QVariant& frame : thread.value("backtrace").toMap().value("contents").toList())
        symbols.append(frame.toMap().value("symbol_name").toString());
    return symbols;
}

} // namespace crashreporttest
