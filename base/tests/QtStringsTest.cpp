/*
 * Checks the conversions between wide, UTF-16 and QString text, including characters outside the
 * 16-bit range and null input.
 */
#include "base/QtStrings.h"

#include <gtest/gtest.h>

TEST(QtStrings, BridgesKeepEveryCharacter)
{
    const QString fromWide = wideToQString(L"Caf\u00E9 \U0001F600");
    EXPECT_EQ(fromWide, QString::fromUtf8("Caf\xC3\xA9 \xF0\x9F\x98\x80"));
    // Four letters, a space and two surrogates make 7.
    EXPECT_EQ(fromWide.size(), 7); // the emoji is a pair in QString
    EXPECT_EQ(utf16ToQString(u"x\xD83D\xDE00"), QString::fromUtf8("x\xF0\x9F\x98\x80"));
    EXPECT_EQ(wideCString(fromWide), L"Caf\u00E9 \U0001F600");

    EXPECT_TRUE(wideToQString(nullptr).isNull());
    EXPECT_TRUE(utf16ToQString(nullptr).isNull());
    EXPECT_EQ(wideCString(QString()), L"");
}
