/*
 * Asks Linux's statx for a file's times and returns one as a UTC date.
 */
#include "crashreport/reports/NightjarFileCreationDate.h"

#include <QTimeZone>

#include <fcntl.h>
#include <sys/stat.h>

std::optional<QDateTime> NightjarFileCreationDate(const QString& path)
{
    struct statx status {};
    if (statx(AT_FDCWD, path.toLocal8Bit().constData(), 0, STATX_BTIME | STATX_MTIME, &status) != 0)
        return std::nullopt;
    // The kernel reports in stx_mask which fields it filled in.
    const struct statx_timestamp& stamp = (status.stx_mask & STATX_BTIME) ? status.stx_btime : status.stx_mtime;
    return QDateTime::fromMSecsSinceEpoch(qint64(stamp.tv_sec) * 1000 + stamp.tv_nsec / 1000000, QTimeZone::utc());
}
