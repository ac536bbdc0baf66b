/*
 * Checks the conversions between UTF-8, UTF-16 and wide text, where one wide character holds a
 * whole code point. The functions that fill a buffer report failure through their result and keep
 * what was converted before the fault, while those that return a string mostly give an empty one
 * instead. Text that is valid but too long is cut at a character boundary and still counts as
 * success. Paths follow a stricter rule, because a shortened path would name another file.
 */
#include "base/UnicodeConversions.h"

#include <cerrno>
#include <gtest/gtest.h>

namespace {

struct RoundTrip {
    const char* label;
    const char* utf8;
    std::wstring wide;
    std::u16string utf16;
};

// Literals are split where a hex escape is followed by a letter such as e, which would otherwise
// be read as part of the escape. The edges row takes the code points on both sides of each change
// in UTF-8 length, such as U+07FF with two bytes and U+0800 with three.
const RoundTrip kRoundTrips[] = {
    {"ascii", "Wallet 42", L"Wallet 42", u"Wallet 42"},
    {"latin1",
     "Gr\xC3\xBC\xC3\x9F"
     "e \xC3\xA9t\xC3\xA9",
     L"Gr\u00FC\u00DFe \u00E9t\u00E9", u"Gr\u00FC\u00DFe \u00E9t\u00E9"},
    {"cjk", "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E", L"\u65E5\u672C\u8A9E", u"\u65E5\u672C\u8A9E"},
    {"emoji", "\xF0\x9F\x98\x80", L"\U0001F600", u"\xD83D\xDE00"},
    // family: man, woman, girl joined by zero-width joiners
    {"zwj", "\xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x91\xA7",
     L"\U0001F468\u200D\U0001F469\u200D\U0001F467", u"\xD83D\xDC68\u200D\xD83D\xDC69\u200D\xD83D\xDC67"},
    {"edges", "\x7F\xC2\x80\xDF\xBF\xE0\xA0\x80\xEF\xBF\xBF\xF0\x90\x80\x80\xF4\x8F\xBF\xBF",
     L"\u007F\u0080\u07FF\u0800\uFFFF\U00010000\U0010FFFF", u"\u007F\u0080\u07FF\u0800\uFFFF\xD800\xDC00\xDBFF\xDFFF"},
};

} // namespace

TEST(UnicodeConversions, RoundTripThroughEveryForm)
{
    for (const RoundTrip& c : kRoundTrips) {
        SCOPED_TRACE(c.label);
        const std::wstring wide = utf8ToWString(c.utf8);
        EXPECT_EQ(wide, c.wide);

        wchar_t units16Wide[64];
        char16_t units16[64];
        int count = 0;
        EXPECT_TRUE(convertWideToUtf16(wide.c_str(), -1, units16, 64, &count));
        EXPECT_EQ(std::u16string(units16), c.utf16);
        // The count is in UTF-16 units without the terminator, so the emoji row gives 2 for one
        // character.
        EXPECT_EQ(count, static_cast<int>(c.utf16.size()));

        // Each step feeds on the output of the one before, so the last comparison closes the
        // circle back to the UTF-8 input.
        EXPECT_TRUE(convertUtf16ToWide(units16, -1, units16Wide, 64, &count));
        EXPECT_EQ(std::wstring(units16Wide), c.wide);
        EXPECT_EQ(utf16ToWString(units16), c.wide);

        EXPECT_EQ(wideToUtf8String(units16Wide), c.utf8);
    }
}

TEST(UnicodeConversions, Utf8DecoderStopsAtTheFirstInvalidByte)
{
    struct Case {
        const char* label;
        const char* bytes;
        const wchar_t* convertedBefore;
    };
    // Overlong rows encode a value in more bytes than it needs: E0 80 AF would give 2F, which fits
    // in one byte. ED A0 80 would give the surrogate D800, and F4 90 80 80 would give 110000, one
    // past the last code point.
    const Case cases[] = {
        {"lone continuation",
         "A\x80"
         "B",
         L"A"},
        {"cut at the end", "x\xE2\x82", L"x"},
        {"lead inside a sequence", "x\xE2\x41", L"x"},
        {"C0 lead", "x\xC0\x80", L"x"},
        {"C1 lead", "x\xC1\xBF", L"x"},
        {"lead above F4", "x\xF5\x80\x80\x80", L"x"},
        {"overlong 3-byte", "x\xE0\x80\xAF", L"x"},
        {"overlong 4-byte", "x\xF0\x8F\xBF\xBF", L"x"},
        {"surrogate", "x\xED\xA0\x80", L"x"},
        {"above 10FFFF", "x\xF4\x90\x80\x80", L"x"},
        {"invalid lead F8", "x\xF8", L"x"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        wchar_t out[16];
        int count = -1;
        EXPECT_FALSE(utf8ToWide(c.bytes, -1, out, 16, &count));
        EXPECT_EQ(std::wstring(out), c.convertedBefore);
        // The string form drops the good start as well, so its caller cannot mistake a part for
        // the whole.
        EXPECT_EQ(utf8ToWString(c.bytes), L"");
    }
}

TEST(UnicodeConversions, Utf8DecoderBoundsOutputButChecksTheRest)
{
    wchar_t out[3];
    int count = 0;
    // Room for two characters and the terminator. The decoder's count is what was written, here 2
    // and not 6.
    EXPECT_TRUE(utf8ToWide("abcdef", -1, out, 3, &count));
    EXPECT_EQ(std::wstring(out), L"ab");
    EXPECT_EQ(count, 2);

    // The fault lies beyond what fits: still reported.
    EXPECT_FALSE(utf8ToWide("abcd\xC0", -1, out, 3, &count));
    EXPECT_EQ(std::wstring(out), L"ab");

    // An explicit length may end before a NUL-free tail; no destination just counts.
    EXPECT_TRUE(utf8ToWide("\xC3\xA9xyz", 3, nullptr, 0, &count));
    EXPECT_EQ(count, 2);

    std::wstring kept = L"kept";
    EXPECT_FALSE(assignUtf8ToWString("bad\xFF", -1, kept));
    // Empty input is also reported as false and leaves the target alone, so false does not always
    // mean invalid text.
    EXPECT_FALSE(assignUtf8ToWString("", -1, kept));
    EXPECT_EQ(kept, L"kept");
    EXPECT_TRUE(assignUtf8ToWString("new", 2, kept));
    EXPECT_EQ(kept, L"ne");
}

TEST(UnicodeConversions, Utf8EncoderReportsTheSizeNeeded)
{
    char out[4];
    int count = 0;
    // Unlike the decoder, the encoder counts the bytes the whole text needs without the
    // terminator: 4, though 3 were written. A count equal to or above the buffer size therefore
    // tells the caller that the text was cut.
    EXPECT_TRUE(wideToUtf8(L"abcd", -1, out, 4, &count));
    EXPECT_STREQ(out, "abc");
    EXPECT_EQ(count, 4);

    // A character is never cut; nothing after it is written either.
    EXPECT_TRUE(wideToUtf8(L"a\u20ACb", -1, out, 4, &count));
    EXPECT_STREQ(out, "a");
    EXPECT_EQ(count, 5);

    EXPECT_TRUE(wideToUtf8(L"\U0001F600", -1, nullptr, 0, &count));
    EXPECT_EQ(count, 4);
}

TEST(UnicodeConversions, Utf8EncoderRefusesValuesThatAreNoCharacter)
{
    const wchar_t above[] = {L'a', static_cast<wchar_t>(0x110000), L'b', 0};
    const wchar_t surrogate[] = {L'a', static_cast<wchar_t>(0xD800), 0};
    // Where wchar_t is signed this is below zero, so a check against the upper limit alone would
    // let it through.
    const wchar_t negative[] = {L'a', static_cast<wchar_t>(-1), 0};
    for (const wchar_t* text : {above, surrogate, negative}) {
        char out[8];
        EXPECT_FALSE(wideToUtf8(text, -1, out, 8, nullptr));
        EXPECT_STREQ(out, "a");
        EXPECT_EQ(wideToUtf8String(text), "");
    }
}

TEST(UnicodeConversions, Utf16DecoderRejectsUnpairedSurrogates)
{
    const std::u16string cases[] = {
        u"a\xDC00", // low without high
        u"a\xD800"
        u"b",       // high followed by another unit
        u"a\xD800", // high at the end
    };
    for (const std::u16string& text : cases) {
        wchar_t out[8];
        int count = 0;
        EXPECT_FALSE(convertUtf16ToWide(text.c_str(), -1, out, 8, &count));
        EXPECT_EQ(std::wstring(out), L"a");
        EXPECT_EQ(utf16ToWString(text.c_str()), L"");
    }
    // With an explicit length, the high surrogate's partner past the end does not count.
    const char16_t pair[] = u"\xD83D\xDE00";
    // The partner is there in memory, but reading it would go past the length given.
    EXPECT_FALSE(convertUtf16ToWide(pair, 1, nullptr, 0, nullptr));
}

TEST(UnicodeConversions, Utf16EncoderNeverSplitsAPair)
{
    // Filled with x so that the check of the first unit can tell a written terminator from
    // untouched memory.
    char16_t out[8] = {u'x', u'x', u'x', u'x'};
    int count = -1;
    // A pair needs two units and the terminator, so 2 is one too few and 3 just enough. The count
    // is what was written, here 0.
    EXPECT_TRUE(convertWideToUtf16(L"\U0001F600", -1, out, 2, &count));
    EXPECT_EQ(out[0], 0);
    EXPECT_EQ(count, 0);

    EXPECT_TRUE(convertWideToUtf16(L"\U0001F600", -1, out, 3, &count));
    EXPECT_EQ(std::u16string(out), u"\xD83D\xDE00");
    EXPECT_EQ(count, 2);

    // Room for "ab" and half a pair: the text ends before the pair and nothing follows it.
    EXPECT_TRUE(convertWideToUtf16(L"ab\U0001F600c", -1, out, 4, &count));
    EXPECT_EQ(std::u16string(out), u"ab");

    EXPECT_TRUE(wideToUtf16(out, 8, L"\U0010FFFF"));
    EXPECT_EQ(std::u16string(out), u"\xDBFF\xDFFF");
    EXPECT_EQ(utf16Length(out), 2u);

    const wchar_t invalid[] = {static_cast<wchar_t>(0x110000), 0};
    // This string form puts the replacement character in place of a bad value, where the UTF-8
    // string form returns an empty text.
    EXPECT_EQ(wideToU16String(invalid), u"\uFFFD");
}

TEST(UnicodeConversions, PathsAreRefusedRatherThanCut)
{
    std::string path;
    EXPECT_TRUE(wideToPath(std::wstring(kMaxPathBytes, L'a').c_str(), path));
    EXPECT_EQ(path.size(), static_cast<size_t>(kMaxPathBytes));

    // Cleared first, so that the value checked below must come from this call.
    errno = 0;
    EXPECT_FALSE(wideToPath(std::wstring(kMaxPathBytes + 1, L'a').c_str(), path));
    EXPECT_EQ(errno, ENAMETOOLONG);
    // The path from the successful call above must not survive the refusal, or a caller could go
    // on with the wrong file.
    EXPECT_TRUE(path.empty());

    // 1022 bytes and a two-byte character: 1024 bytes.
    const std::wstring almost = std::wstring(kMaxPathBytes - 1, L'a') + L"\u00E9";
    // The limit applies to the encoded bytes. Counted in characters, this text would still have
    // fitted.
    EXPECT_FALSE(wideToPath(almost.c_str(), path));

    const wchar_t odd[] = {L'/', L't', static_cast<wchar_t>(0xDC00), L'\u00E9', 0};
    // An unpaired surrogate becomes a question mark and the path is accepted; length is what gets
    // a path refused here.
    EXPECT_TRUE(wideToPath(odd, path));
    EXPECT_EQ(path, "/t?\xC3\xA9");
}
