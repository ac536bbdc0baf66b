#include "base/NoCaseCompare.h"

#include <clocale>
#include <gtest/gtest.h>

TEST(NoCaseCompare, FoldsAsciiLettersOnly)
{
    struct Case {
        const wchar_t* a;
        const wchar_t* b;
        int expected;
    };
    const Case cases[] = {
        {L"abc", L"ABD", -1},
        {L"abc", L"ab", 1},
        {L"ab", L"abc", -1},
        {L"Wallet", L"wALLET", 0},
        {L"", L"", 0},
        {L"[", L"a", -1},           // '[' (0x5B) is below 'a' once 'A'-'Z' fold, though above 'A'
        {L"\u00C9", L"\u00E9", -1}, // no folding outside A-Z, whatever the locale says
        {L"\u0130", L"i", 1},       // values above 255 are compared as they are
        {L"\U0001F600", L"\U0001F601", -1},
        {nullptr, L"", -1},
        {L"", nullptr, 1},
        {nullptr, nullptr, 0},
    };
    // A locale whose tolower folds beyond ASCII must not change the answers.
    const char* before = std::setlocale(LC_CTYPE, "C.UTF-8");
    for (const Case& c : cases) {
        EXPECT_EQ(wcsCompareNoCase(c.a, c.b), c.expected);
    }
    if (before)
        std::setlocale(LC_CTYPE, "C");
}

TEST(NoCaseCompare, BoundedCompareStopsAfterN)
{
    EXPECT_EQ(wcsCompareNoCaseN(L"abcX", L"ABCy", 3), 0);
    EXPECT_EQ(wcsCompareNoCaseN(L"abcX", L"ABCy", 4), -1);
    EXPECT_EQ(wcsCompareNoCaseN(L"ab", L"abc", 5), -1);
    EXPECT_EQ(wcsCompareNoCaseN(L"x", L"y", 0), 0);
}

TEST(NoCaseCompare, Utf16SidesCompareByCodePoint)
{
    // In 16-bit units U+FFFF is above a surrogate; as code points U+10000 is larger.
    EXPECT_EQ(compareUtf16NoCase(u"\xD800\xDC00", u"\uFFFF"), 1);
    EXPECT_EQ(compareWideUtf16NoCase(L"\U0001F600x", u"\xD83D\xDE00X"), 0);
    EXPECT_EQ(compareUtf16WideNoCase(u"\xD83D\xDE00", L"\U0001F601"), -1);
    EXPECT_EQ(compareUtf16WideNoCase(u"ABC", L"abd"), -1);
    EXPECT_EQ(compareUtf16NoCase(nullptr, u""), -1);
    EXPECT_EQ(compareUtf16NoCase(nullptr, nullptr), 0);
    EXPECT_EQ(compareWideUtf16NoCase(L"a", nullptr), 1);
}
