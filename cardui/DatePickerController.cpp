/*
 * Shows a calendar pop-up beside a rectangle of a view and hands the clicked day to a callback as
 * a date-time. Target, time zone and value are to be set before showRelativeToRect, which
 * preselects the value's day; dayClicked then delivers the result and closes.
 */
#include "cardui/DatePickerController.h"

#include <QCalendarWidget>
#include <QScreen>
#include <QVBoxLayout>

DatePickerController* DatePickerController::datePickerController(QWidget* parent)
{
    return new DatePickerController(parent);
}

DatePickerController::DatePickerController(QWidget* parent)
    : QWidget(parent, Qt::Popup), m_calendar(new QCalendarWidget(this))
{
    setObjectName("datePicker");
    setAttribute(Qt::WA_DeleteOnClose);
    m_calendar->setObjectName("datePickerCalendar");
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(10, 10, 10, 10);
    layout->addWidget(m_calendar);
    connect(m_calendar, &QCalendarWidget::clicked, this, [this](const QDate& day) { dayClicked(day); });
}

QDateTime DatePickerController::dateValue()
{
    // The default is computed once and kept. Today means the day in m_timeZone: at 23:30 UTC, a
    // zone two hours ahead already gives the next date.
    if (!m_dateValue.isValid())
        m_dateValue =
            QDateTime(QDateTime::currentDateTimeUtc().toTimeZone(m_timeZone).date(), QTime(12, 0), m_timeZone);
    return m_dateValue;
}

void DatePickerController::showRelativeToRect(const QRect& rect, QWidget& view)
{
    m_calendar->setSelectedDate(dateValue().toTimeZone(m_timeZone).date());
    // The size must be settled first, since height() decides the position above the rectangle.
    adjustSize();
    const QPoint topLeft = view.mapToGlobal(rect.topLeft());
    QPoint position(topLeft.x(), topLeft.y() - height());
    const QScreen* screen = view.screen();
    if (screen && position.y() < screen->availableGeometry().top())
        position.setY(view.mapToGlobal(rect.bottomLeft()).y() + 1);
    move(position);
    show();
}

void DatePickerController::dayClicked(const QDate& day)
{
    if (!day.isValid())
        return;
    // The time of day carries over: a value at 09:15 stays at 09:15 on the new day.
    const QTime time = dateValue().toTimeZone(m_timeZone).time();
    if (m_target)
        m_target(QDateTime(day, time, m_timeZone));
    close();
}
