/*
 * Builds a prefixed line and hands it to the installed sink, or writes it to standard error with a
 * newline when there is none. One mutex guards the sink and also keeps lines from different
 * threads apart.
 */
#include "crashreport/support/NightjarLog.h"

#include <cstdio>
#include <mutex>

namespace {

std::mutex gSinkMutex;
std::function<void(const QString&)> gSink;

const char* prefix(NightjarLogLevel level)
{
    switch (level) {
    case NightjarLogLevel::Error: return "[Nightjar] [ERROR] ";
    case NightjarLogLevel::Warn: return "[Nightjar] [WARN] ";
    case NightjarLogLevel::Info: return "[Nightjar] [INFO] ";
    }
    return "";
}

} // namespace

void nightjarLog(NightjarLogLevel level, const QString& message)
{
    const QString line = QLatin1String(prefix(level)) + message;
    std::lock_guard lock(gSinkMutex);
    if (gSink) {
        // The sink runs with gSinkMutex held, so it must not log or replace the sink itself: the
        // mutex is not recursive.
        gSink(line);
        return;
    }
    const QByteArray bytes = line.toUtf8() + '\n';
    fwrite(bytes.constData(), 1, size_t(bytes.size()), stderr);
}

void nightjarSetLogSink(std::function<void(const QString& line)> sink)
{
    std::lock_guard lock(gSinkMutex);
    gSink = std::move(sink);
}
