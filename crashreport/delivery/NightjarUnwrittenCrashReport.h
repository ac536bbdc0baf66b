#pragma once

#include <QString>
#include <QVariantMap>

// A crash of the last run whose report holds nothing of it (it could not be written, or nothing
// of the crash reached it): logged and reported as one of the reporter's own errors, saying why.
void NightjarReportUnwrittenCrashReport(const QString& why, const QVariantMap& diagnostics = {});
