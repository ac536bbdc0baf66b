/*
 * Reads the current absolute time and turns it into 64-bit time, Unix seconds or calendar fields,
 * and formats a given 64-bit time as short text. The local variants carry wall-clock fields as if
 * they were UTC, so their results are shifted by the zone's offset.
 */
#include "base/posix/PosixTimeSystem.h"

#include "base/WideText.h"
#include "base/posix/CoreCalendar.h"

#include <QDateTime>
#include <QLocale>
#include <QTimeZone>

#include <cmath>

namespace platformlibposix {

namespace {

// The wall-clock time of the default zone, counted as if it were UTC.
double localAsIfUtc(double absoluteTime)
{
    // At 12:00 UTC in a zone two hours ahead the fields read 14:00; composed as Gmt they give a
    // value 7200 seconds larger.
    cpplib::CalendarFields fields;
    cpplib::decomposeTime(cpplib::CalendarZone::Local, fields, absoluteTime);
    return cpplib::composeTime(fields, cpplib::CalendarZone::Gmt);
}

} // namespace

void PosixTimeSystem::now(uint64_t& time) { time = cpplib::absoluteTimeToTime64(cpplib::currentAbsoluteTime()); }

void PosixTimeSystem::nowLocal(uint64_t& time)
{
    time = cpplib::absoluteTimeToTime64(localAsIfUtc(cpplib::currentAbsoluteTime()));
}

uint32_t PosixTimeSystem::nowSeconds()
{
    cpplib::CalendarFields fields;
    nowFields(fields, true);
    return cpplib::calendarToUnixSeconds(fields);
}

uint32_t PosixTimeSystem::nowLocalSeconds()
{
    cpplib::CalendarFields fields;
    nowFields(fields, false);
    return cpplib::calendarToUnixSeconds(fields);
}

void PosixTimeSystem::nowFields(int fields[8], bool utc)
{
    cpplib::CalendarFields calendar;
    cpplib::decomposeTime(utc ? cpplib::CalendarZone::Gmt : cpplib::CalendarZone::Local, calendar,
                          cpplib::currentAbsoluteTime());
    // Nothing checks the size of the caller's array: it must have room for all of CalendarFields.
    std::copy(std::begin(calendar), std::end(calendar), fields);
}

void PosixTimeSystem::formatDate(const uint64_t& time, wchar_t* buffer, int size, bool withTime, bool toLocal)
{
    if (!buffer || size <= 0)
        return;
    buffer[0] = 0;
    double absoluteTime = cpplib::time64ToAbsoluteTime(time);
    if (toLocal)
        absoluteTime = localAsIfUtc(absoluteTime);
    // A cast alone would round times before 2001 upwards: -0.5 has to become -1, not 0.
    const qint64 unixSeconds = static_cast<qint64>(std::floor(absoluteTime)) + cpplib::kSecondsFrom1970To2001;
    // UTC even for local output, since absoluteTime already contains the offset and a local zone
    // would apply it twice.
    const QDateTime moment = QDateTime::fromSecsSinceEpoch(unixSeconds, QTimeZone::utc());
    const QLocale locale;
    const QString text =
        withTime ? locale.toString(moment, QLocale::ShortFormat) : locale.toString(moment.date(), QLocale::ShortFormat);
    boundedWcsCopy(buffer, static_cast<unsigned long>(size), text.toStdWString().c_str());
}

} // namespace platformlibposix
