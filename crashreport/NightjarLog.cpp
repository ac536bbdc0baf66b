/*
 * Prefixes each message by its level and passes it, under one mutex, to the installed sink or,
 * where there is none, to stderr with a newline added.
 */
#include "crashreport/NightjarLog.h"

#include <cstdio>
#include <mutex>

namespace {

std::mutex gSinkMutex;
std::function<void(const QString&)> gSink;

const char* prefix(NJLogLevel level)
{
    switch (level) {
    case NJLogLevel::Error: return "[Nightjar] [ERROR] ";
    case NJLogLevel::Warn: return "[Nightjar] [WARN] ";
    case NJLogLevel::Info: return "[Nightjar] [INFO] ";
    }
    return "";
}

} // namespace

void njLog(NJLogLevel level, const QString& message)
{
    const QString line = QLatin1String(prefix(level)) + message;
    std::lock_guard lock(gSinkMutex);
    if (gSink) {
        // Runs with gSinkMutex held, so a sink must not call njLog or njSetLogSink itself.
        gSink(line);
        return;
    }
    const QByteArray bytes = line.toUtf8() + '\n';
    fwrite(bytes.constData(), 1, size_t(bytes.size()), stderr);
}

void njSetLogSink(std::function<void(const QString& line)> sink)
{
    std::lock_guard lock(gSinkMutex);
    gSink = std::move(sink);
}
