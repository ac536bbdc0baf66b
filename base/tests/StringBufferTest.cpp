/*
 * Checks two holders of one text that convert between forms when asked. StringBuffer takes wide,
 * UTF-16 or code page text and hands out wide or narrow text, while Utf8String pairs wide text
 * with UTF-8. Both give null until a text is set, but they differ on bad input: StringBuffer still
 * yields a text, and Utf8String yields null.
 */
#include "base/StringBuffer.h"
#include "base/CodePageConversion.h"
#include "base/Utf8String.h"
#include "base/posix/PosixCharSystem.h"

#include <gtest/gtest.h>

using cpplib::StringBuffer;
using platformlibposix::Utf8String;

TEST(StringBuffer, HoldsNothingUntilSet)
{
    StringBuffer buffer;
    EXPECT_EQ(buffer.getWide(), nullptr);
    EXPECT_EQ(buffer.getNarrow(), nullptr);
    buffer.setWide(L"x");
    buffer.clear();
    EXPECT_EQ(buffer.getWide(), nullptr);
}

TEST(StringBuffer, Utf16BecomesWideWithPairsJoined)
{
    StringBuffer buffer;
    buffer.setUtf16(u"Card \xD83D\xDE00!");
    EXPECT_STREQ(buffer.getWide(), L"Card \U0001F600!");

    // A text that is not valid UTF-16 loses nothing: the unpaired unit is kept.
    buffer.setUtf16(u"a\xDC00"
                    u"b");
    // Spelled out as an array because a universal character name may not denote a surrogate.
    const wchar_t expected[] = {L'a', static_cast<wchar_t>(0xDC00), L'b', 0};
    EXPECT_STREQ(buffer.getWide(), expected);
}

TEST(StringBuffer, NarrowFormIsTheUserCodePage)
{
    const CodePage& codePage = platformlibposix::PosixCharSystem::codePage();
    const wchar_t* text = L"Caf\u00E9 \u65E5";
    char expected[32];
    // The expected bytes are computed, since the code page depends on the user running the test.
    ASSERT_GT(wideToCodePage(codePage, text, -1, expected, 32), 0);

    StringBuffer buffer;
    buffer.setWide(text);
    EXPECT_STREQ(buffer.getNarrow(), expected);
    const char* narrow = buffer.getNarrow();
    // Compares pointers, not text: a second call must not convert again or move the buffer.
    EXPECT_EQ(buffer.getNarrow(), narrow); // kept until the next set

    StringBuffer back;
    back.setNarrow(expected);
    wchar_t wide[32];
    codePageToWide(codePage, expected, -1, wide, 32);
    EXPECT_STREQ(back.getWide(), wide);

    // From UTF-16 the narrow form goes through the wide one.
    StringBuffer fromUtf16;
    fromUtf16.setUtf16(u"Caf\u00E9 \u65E5");
    EXPECT_STREQ(fromUtf16.getNarrow(), expected);
}

TEST(StringBuffer, UnreadableNarrowTextGivesTheEmptyText)
{
    if (platformlibposix::PosixCharSystem::codePage().number != 1252)
        GTEST_SKIP() << "byte 0x81 is readable in this user's code page";
    StringBuffer buffer;
    buffer.setNarrow("\x81");
    // Not null, so failed conversion stays distinct from a buffer that was never set.
    ASSERT_NE(buffer.getWide(), nullptr);
    EXPECT_STREQ(buffer.getWide(), L"");
}

TEST(Utf8String, ConvertsBothWaysAndRefusesInvalidText)
{
    Utf8String text;
    EXPECT_EQ(text.getWide(), nullptr);
    EXPECT_EQ(text.getUtf8(), nullptr);

    text.setUtf8("\xE6\x97\xA5 \xF0\x9F\x98\x80");
    EXPECT_STREQ(text.getWide(), L"\u65E5 \U0001F600");
    text.setWide(L"\u00E9t\u00E9");
    EXPECT_STREQ(text.getUtf8(), "\xC3\xA9t\xC3\xA9");

    // C0 80 is an overlong form of NUL, which strict UTF-8 forbids.
    text.setUtf8("bad \xC0\x80");
    EXPECT_EQ(text.getWide(), nullptr);
    const wchar_t notACharacter[] = {static_cast<wchar_t>(0x110000), 0};
    text.setWide(notACharacter);
    EXPECT_EQ(text.getUtf8(), nullptr);

    text.setUtf8("");
    // An empty text is valid and gives an empty result, unlike the null after a failure.
    EXPECT_STREQ(text.getWide(), L"");
}
