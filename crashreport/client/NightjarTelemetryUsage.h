#pragma once

#include <QVariantMap>

#include <optional>

class NightjarConfiguration;

// What the application changed from the defaults, sent with events when telemetry bit 2 is set:
// {"callbacks": {…}, "config": {…}}; nothing otherwise.
std::optional<QVariantMap> NightjarTelemetryCreateUsage(const NightjarConfiguration& configuration);
