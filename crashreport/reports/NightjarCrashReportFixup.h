#pragma once

#include <QVariantMap>

// A crash report as its readers expect it: "report"."timestamp" as RFC 3339 text (from
// "timestamp_millis", else the seconds of "timestamp"), "system_atcrash" merged into "system" and
// "user_atcrash" into "user", the crashed thread ("crash"."crashed_thread") and the others
// ("other_threads") into "crash"."threads" by their index, and "other_binary_images" into
// "binary_images".
QVariantMap NightjarFixupCrashReport(const QVariantMap& report);
