/*
 * Logs the failure and then passes it, with its reason and diagnostics, to the internal error
 * reporter.
 */
#include "crashreport/delivery/NightjarUnwrittenCrashReport.h"

#include "crashreport/support/NightjarInternalErrorReporting.h"
#include "crashreport/support/NightjarLog.h"

void NightjarReportUnwrittenCrashReport(const QString& why, const QVariantMap& diagnostics)
{
    const QString message = QStringLiteral("the last run crashed, and its report could not be written: ") + why;
    nightjarLog(NightjarLogLevel::Error, message);
    // Captures copies, so the block does not depend on this call's arguments still existing.
    nightjarPerformWithInternalErrorReporter([why, message, diagnostics](NightjarInternalErrorReporting& reporter) {
        reporter.reportErrorWithClass(QStringLiteral("Crash report not written"), why, message, diagnostics);
    });
}
