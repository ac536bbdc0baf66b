#pragma once
#include <QDateTime>
#include <QTimeZone>
#include <QWidget>

#include <functional>

class QCalendarWidget;

// A small calendar in a pop-up beside a date field: the first day clicked goes to the target and
// closes it; a click outside closes it and delivers nothing. Dates only, no time of day.
class DatePickerController : public QWidget {
public:
    using Target = std::function<void(const QDateTime&)>;

    // A new picker; it deletes itself when it closes.
    static DatePickerController* datePickerController(QWidget* parent);

    void setTarget(Target target) { m_target = std::move(target); }
    void setTimeZone(const QTimeZone& zone) { m_timeZone = zone; }
    // Without a value set: today at 12:00:00 in the picker's time zone.
    QDateTime dateValue();
    void setDateValue(const QDateTime& date) { m_dateValue = date; }
    QCalendarWidget* datePicker() const { return m_calendar; }
    // Shows it on the rectangle's upper edge (the rectangle of the view), below when there is no
    // room above.
    void showRelativeToRect(const QRect& rect, QWidget& view);

private:
    explicit DatePickerController(QWidget* parent);
    void dayClicked(const QDate& day);

    QCalendarWidget* m_calendar;
    Target m_target;
    QTimeZone m_timeZone = QTimeZone::systemTimeZone();
    QDateTime m_dateValue;
};
