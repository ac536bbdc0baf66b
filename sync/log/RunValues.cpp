/*
 * Supplies the run's date and time in the system's locale, the program's version as numbers, and
 * the computer's name.
 */
#include "sync/log/RunValues.h"

#include "sync/log/SyncClock.h"

#include <QDateTime>
#include <QLocale>
#include <QSysInfo>

#include <cstdio>
#include <cstdlib>

namespace Sync {

std::wstring getRunDateTimeText()
{
    const QLocale locale = QLocale::system();
    const QDateTime now = QDateTime::fromSecsSinceEpoch(syncNow());
    // The short time format of most locales has no seconds; the log wants them.
    QString timeFormat = locale.timeFormat(QLocale::ShortFormat);
    // A format such as "HH:mm" becomes "HH:mm:ss"; one that already has an "s" is left alone, so
    // seconds never appear twice.
    if (!timeFormat.contains(QLatin1Char('s')))
        timeFormat.replace(QLatin1String("mm"), QLatin1String("mm:ss"));
    const QString text =
        locale.toString(now.date(), QLocale::ShortFormat) + QLatin1Char(' ') + locale.toString(now.time(), timeFormat);
    return text.toStdWString();
}

AppVersion parseAppVersion(const char* shortVersion, const char* buildNumber)
{
    AppVersion version;
    // sscanf stops at the first part that does not match and the rest stay 0: "2.5" gives 2, 5, 0,
    // and a null version gives all zeros.
    int parts[3] = {0, 0, 0};
    if (shortVersion)
        std::sscanf(shortVersion, "%d.%d.%d", &parts[0], &parts[1], &parts[2]);
    version.major = static_cast<uint32_t>(parts[0]);
    version.minor = static_cast<uint32_t>(parts[1]);
    version.patch = static_cast<uint32_t>(parts[2]);
    version.build = buildNumber ? static_cast<uint32_t>(std::atoi(buildNumber)) : 0;
    return version;
}

AppVersion getAppVersion() { return parseAppVersion(KESTRIN_VERSION, KESTRIN_BUILD_NUMBER); }

std::wstring getComputerName() { return QSysInfo::machineHostName().toStdWString(); }

} // namespace Sync
