#include "appkit/widgets/VelmoTextFieldFormatter.h"

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QTest>

namespace {

// Types the keys one by one into a line edit with the formatter; the field's text afterwards.
QString typed(VelmoTextFieldFormatter& formatter, const QString& keys)
{
    QLineEdit field;
    field.setValidator(&formatter);
    QTest::keyClicks(&field, keys);
    return field.text();
}

} // namespace

TEST(VelmoTextFieldFormatterTest, RefusesTooLongAndNonDigitEdits)
{
    VelmoTextFieldFormatter formatter;
    formatter.setMaximumLength(4);
    formatter.setNumbersOnly(true);
    EXPECT_EQ(typed(formatter, "12a"), "12");
    EXPECT_EQ(typed(formatter, "12345"), "1234");
    // The length is counted in UTF-16 units: one emoji takes two of four.
    VelmoTextFieldFormatter lengthOnly;
    lengthOnly.setMaximumLength(4);
    QLineEdit field;
    field.setValidator(&lengthOnly);
    const QString emoji = QString::fromUtf8("\xF0\x9F\x98\x80");
    for (const QString& piece : {emoji, QString("a"), QString("b"), QString("c")})
        field.insert(piece);
    EXPECT_EQ(field.text(), emoji + "ab");
}

TEST(VelmoTextFieldFormatterTest, ShowsTypedLettersAsCapitals)
{
    VelmoTextFieldFormatter formatter;
    formatter.setDisplayAsUppercase(true);
    formatter.setMaximumLength(6);
    EXPECT_EQ(typed(formatter, "ab3cdef"), "AB3CDE");
    QString text = "xy";
    formatter.fixup(text);
    EXPECT_EQ(text, "XY");
}
