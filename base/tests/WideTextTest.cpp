/*
 * Pins down the edge cases of the wide-text helpers: what bounded copying and appending leave in a
 * full buffer, where number parsing stops, and what formatting returns. The cases share no
 * variables, but the formatting one sets the process-wide locale and does not restore it.
 */
#include "base/WideText.h"

#include <cerrno>
#include <clocale>
#include <cstring>
#include <gtest/gtest.h>
#include <memory>

TEST(WideText, BoundedCopyAlwaysTerminates)
{
    wchar_t out[6];
    std::wmemset(out, L'#', 6);
    boundedWcsCopy(out, 0, L"abc");
    // With capacity 0 there is no room even for a terminator, so the buffer must stay untouched.
    EXPECT_EQ(out[0], L'#');

    boundedWcsCopy(out, 6, L"abc");
    EXPECT_STREQ(out, L"abc");
    boundedWcsCopy(out, 4, L"abcdef");
    EXPECT_STREQ(out, L"abc");

    char16_t units[4];
    // Capacity counts code units: the surrogate pair takes two, x the third, the terminator the
    // fourth.
    boundedWcsCopy(units, 4, u"\xD83D\xDE00xy");
    EXPECT_EQ(std::u16string(units), u"\xD83D\xDE00x");
}

TEST(WideText, BoundedCatNeverOverruns)
{
    wchar_t out[6] = L"ab";
    boundedWcsCat(out, 6, L"cdefgh");
    EXPECT_STREQ(out, L"abcde");
    boundedWcsCat(out, 6, L"x"); // already full
    EXPECT_STREQ(out, L"abcde");

    wchar_t unterminated[3] = {L'a', L'b', L'c'};
    boundedWcsCat(unterminated, 3, L"x");
    // With no terminator within the capacity, the last element is sacrificed for one.
    EXPECT_EQ(unterminated[2], 0);
}

TEST(WideText, ParsesLeadingDigits)
{
    uint64_t value = 99;
    const wchar_t text[] = L"18446744073709551615;rest";
    EXPECT_EQ(*parseUnsignedDecimal(text, value), L';');
    EXPECT_EQ(value, UINT64_MAX);
    const wchar_t none[] = L"x1";
    EXPECT_EQ(parseUnsignedDecimal(none, value), none);
    // Starting from 99 shows that the value is reset even without digits.
    EXPECT_EQ(value, 0u);
}

TEST(WideText, FormatReadsNarrowArgumentsAsUtf8InAnyLocale)
{
    std::setlocale(LC_ALL, "C"); // the C locale alone would refuse the bytes of "é"
    wchar_t out[32];
    // The two bytes of "é" become one character: 4 + 1 + 1 + 1 + 4 = 11.
    EXPECT_EQ(formatWide(out, 32, L"%s-%d-%.2f", "caf\xC3\xA9", 7, 1.5), 11);
    EXPECT_STREQ(out, L"caf\u00E9-7-1.50");
    EXPECT_NE(getUtf8Locale(), static_cast<locale_t>(nullptr));

    // A text that does not fit is cut and terminated.
    EXPECT_LT(formatWide(out, 5, L"%ls", L"abcdefgh"), 0);
    EXPECT_EQ(out[4], 0);
    EXPECT_LE(std::wcslen(out), 4u);
}

TEST(WideText, SmallConversions)
{
    EXPECT_EQ(wideToInt(L"  -42abc"), -42);
    EXPECT_EQ(wideToInt(L"x"), 0);

    const std::unique_ptr<wchar_t[]> text(strerrorWide(ENOENT));
    EXPECT_STREQ(text.get(), L"No such file or directory");

    struct tm time = {};
    // Years count from 1900, so 126 is 2026.
    time.tm_year = 126;
    time.tm_mon = 0;
    time.tm_mday = 2;
    time.tm_hour = 3;
    time.tm_min = 4;
    time.tm_sec = 5;
    time.tm_wday = 5;
    EXPECT_STREQ(asctimeWide(&time), L"Fri Jan  2 03:04:05 2026\n");
    time.tm_year = 100000; // five-digit year: asctime cannot make it
    EXPECT_EQ(asctimeWide(&time), nullptr);
}
