#include "cardui/PropertiesFieldValues.h"

#include <QCoreApplication>
#include <QLocale>

namespace PropertiesFieldValues {

std::optional<QDateTime> parseDate(const QString& text)
{
    const QDate date = QLocale().toDate(text, QLocale::ShortFormat);
    if (!date.isValid())
        return std::nullopt;
    return QDateTime(date, QTime(0, 0), Qt::UTC);
}

bool isValidValue(uint32_t fieldType, const QString& text)
{
    if (text.isEmpty())
        return true;
    if (fieldType == kNumericType) {
        bool ok = false;
        QLocale().toDouble(text, &ok);
        return ok;
    }
    if (fieldType == kDateType)
        return parseDate(text).has_value();
    return true;
}

QString invalidValueMessage(uint32_t fieldType)
{
    return fieldType == kDateType ? QCoreApplication::translate("PropertiesViewController", "Please enter a date.")
                                  : QCoreApplication::translate("PropertiesViewController", "Please enter a number.");
}

QString invalidValueInformation(uint32_t fieldType)
{
    return fieldType == kDateType ? QStringLiteral("This is a date field so it must contain a valid date.")
                                  : QStringLiteral("This is a numeric field so it can only contain numbers.");
}

} // namespace PropertiesFieldValues
