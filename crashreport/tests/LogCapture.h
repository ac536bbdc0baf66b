/*
 * Installs a log sink that appends each line it gets to a list under a mutex, since lines may come
 * from other threads, and hands tests a copy of that list.
 */
#pragma once

#include "crashreport/support/NightjarLog.h"

#include <QStringList>

#include <mutex>

namespace crashreporttest {

// Collects the crash reporter's log lines while it lives.
class LogCapture {
public:
    LogCapture()
    {
        // The sink holds a pointer to this object, so the destructor must replace it before the
        // members go.
        nightjarSetLogSink([this](const QString& line) {
            std::lock_guard lock(m_mutex);
            m_lines.append(line);
        });
    }
    ~LogCapture() { nightjarSetLogSink({}); }

    QStringList lines() const
    {
        std::lock_guard lock(m_mutex);
        return m_lines;
    }

private:
    mutable std::mutex m_mutex;
    QStringList m_lines;
};

} // namespace crashreporttest
