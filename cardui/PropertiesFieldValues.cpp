#include "cardui/PropertiesFieldValues.h"

#include <QCoreApplication>
#include <QLocale>
#include <QStringList>

namespace PropertiesFieldValues {

namespace {

// Two-digit years name 1950 to 2049, as the dates a card holds (expiry, birth, issue) mostly lie.
constexpr int kTwoDigitYearStart = 1950;

// The locale's short date form, and with a two-digit year also that form with four digits: a year
// outside the two-digit window can always be written.
QStringList dateForms()
{
    const QString shortForm = QLocale().dateFormat(QLocale::ShortFormat);
    if (shortForm.contains(QLatin1String("yyyy")) || !shortForm.contains(QLatin1String("yy")))
        return {shortForm};
    return {shortForm, QString(shortForm).replace(QLatin1String("yy"), QLatin1String("yyyy"))};
}

} // namespace

std::optional<QDateTime> parseDate(const QString& text)
{
    const QStringList forms = dateForms();
    for (int i = 0; i < forms.size(); ++i) {
        QDate date = QLocale().toDate(text, forms[i]);
        if (!date.isValid())
            continue;
        // The parser puts a two-digit year in the 1900s.
        if (forms.size() > 1 && i == 0 && date.year() < kTwoDigitYearStart)
            date = date.addYears(100);
        return QDateTime(date, QTime(0, 0), Qt::UTC);
    }
    return std::nullopt;
}

QStringList acceptedDateExamples(const QDate& date)
{
    QStringList examples;
    for (const QString& form : dateForms())
        examples << QLocale().toString(date, form);
    return examples;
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
    if (fieldType != kDateType)
        return QStringLiteral("This is a numeric field so it can only contain numbers.");
    // Today's date in every form the field takes.
    return QStringLiteral("This is a date field so it must contain a valid date. Write it as %1.")
        .arg(acceptedDateExamples(QDate::currentDate()).join(QStringLiteral(" or ")));
}

} // namespace PropertiesFieldValues
