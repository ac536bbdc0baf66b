#pragma once

#include <QString>

#include <functional>

// The crash reporter's log lines: "[Nightjar] [ERROR] ", "[Nightjar] [WARN] " or
// "[Nightjar] [INFO] " and the message, written to standard error.
enum class NightjarLogLevel { Error, Warn, Info };

void nightjarLog(NightjarLogLevel level, const QString& message);

// Receives every whole line in place of standard error (tests check the exact lines); an empty
// function restores standard error.
void nightjarSetLogSink(std::function<void(const QString& line)> sink);
