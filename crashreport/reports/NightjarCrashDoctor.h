#pragma once

#include <QVariantMap>

#include <optional>

// Turns the machine-level facts of a crash report into one sentence for the event's message.
class NightjarCrashDoctor {
public:
    // Nothing for no report, for a crash it has no sentence for, or for a report of the wrong shape.
    static std::optional<QString> diagnose(const std::optional<QVariantMap>& report);
};
