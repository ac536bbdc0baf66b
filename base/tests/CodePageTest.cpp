/*
 * Checks the path from a locale value to a language tag, from the tag to a code page, and from
 * there to converted text in both directions. The first tests call the functions directly with a
 * fixed code page or language. The last two set the environment and go through the platform's
 * shared character system, each in a child process.
 */
#include "base/CodePageConversion.h"
#include "base/CodePageTable.h"
#include "base/PlatformFactory.h"
#include "base/UserLanguage.h"
#include "base/posix/PosixCharSystem.h"

#include <cstdlib>
#include <cstring>
#include <gtest/gtest.h>
#include <iostream>

namespace {
const CodePage kShiftJis = {932, "CP932"};
} // namespace

TEST(CodePage, LanguageTagsFromLocaleValues)
{
    // The tag ends at the first dot, at-sign or colon, and the underscore becomes a hyphen. C and
    // POSIX stand for English, while an empty value stays empty.
    const std::pair<const char*, const char*> cases[] = {
        {"pt_BR.UTF-8", "pt-BR"},
        {"ja_JP.UTF-8@cjknarrow", "ja-JP"},
        {"de_DE@euro", "de-DE"},
        {"zh_TW:zh:en", "zh-TW"},
        {"fr", "fr"},
        {"C", "en"},
        {"POSIX", "en"},
        {"C.UTF-8", "en"},
        {"", ""},
    };
    for (const auto& [value, tag] : cases)
        EXPECT_EQ(languageTagFromLocale(value), tag) << value;
    // Overlong values are cut to 79 characters.
    EXPECT_EQ(languageTagFromLocale(std::string(200, 'x').c_str()).size(), 79u);
}

TEST(CodePage, RowsForLanguages)
{
    struct Case {
        const char* language;
        int charSystem;
        int cStyle;
        const char* encoding; // of the character-set service's choice
    };
    // For ja-JP the service answers 932 and the C-style rules 1252, so the two can differ for one
    // user. An unknown or empty language ends at 1252 under both.
    const Case cases[] = {
        {"pt-BR", 1252, 1252, "CP1252"}, // the service matches the cut "pt"; C-style has no row
        {"zh-Hans", 936, 936, "CP936"},    {"zh-TW", 950, 1252, "CP950"}, // the regional rows are the service's only
        {"ja", 932, 932, "CP932"},         {"ja-JP", 932, 1252, "CP932"},   {"ko-KR", 949, 1252, "CP949"},
        {"tr", 1254, 1254, "ISO-8859-3"}, // the platform encoding, not the code page, converts
        {"ro", 1250, 1250, "ISO-8859-16"}, {"th", 874, 874, "ISO-8859-11"}, {"id", 1252, 1252, "UTF-8"},
        {"ru-RU", 1251, 1252, "CP1251"},   {"en-GB", 1252, 1252, "CP1252"}, {"xx", 1252, 1252, "CP1252"},
        {"", 1252, 1252, "CP1252"},
    };
    for (const Case& c : cases) {
        const CodePage service = codePageForLanguage(c.language, CodePageRules::CharSystem);
        EXPECT_EQ(service.number, c.charSystem) << c.language;
        EXPECT_STREQ(service.encoding, c.encoding) << c.language;
        EXPECT_EQ(codePageForLanguage(c.language, CodePageRules::CStyle).number, c.cStyle) << c.language;
    }
}

TEST(CodePage, UnrepresentableCharactersBecomeQuestionMarks)
{
    char bytes[16];
    // 日本 in Shift-JIS; the euro sign and the emoji have no code there.
    EXPECT_EQ(wideToCodePage(kShiftJis, L"\u65E5\u672C\u20AC\U0001F600A", -1, bytes, 16), 8);
    // The result of 8 counts two characters of two bytes each, two question marks, the A and the
    // terminator. The emoji is a single wchar_t here and so gives one question mark.
    EXPECT_STREQ(bytes, "\x93\xFA\x96\x7B??A");

    wchar_t wide[16];
    // The literal is split because a hex escape takes in every hex digit that follows: joined, the
    // A would become part of \x7B.
    EXPECT_EQ(codePageToWide(kShiftJis,
                             "\x93\xFA\x96\x7B"
                             "A",
                             -1, wide, 16),
              4);
    EXPECT_STREQ(wide, L"\u65E5\u672CA");

    EXPECT_EQ(wideToCodePage(kWindowsLatin1, L"\u00E9\u0416", -1, bytes, 16), 3);
    EXPECT_STREQ(bytes, "\xE9?");
}

TEST(CodePage, LengthsCapacitiesAndTerminators)
{
    char bytes[8];
    // Size queries count the terminator of a NUL-terminated source only.
    EXPECT_EQ(wideToCodePage(kShiftJis, L"\u65E5x", -1, nullptr, 0), 4);
    // With an explicit length of 2 the result is two bytes and one byte, with no terminator
    // counted.
    EXPECT_EQ(wideToCodePage(kShiftJis, L"\u65E5x", 2, nullptr, 0), 3);
    EXPECT_EQ(wideToCodePage(kShiftJis, L"\u65E5x\0yz", 5, nullptr, 0), 4); // stops at the NUL
    EXPECT_EQ(codePageToWide(kShiftJis,
                             "\x93\xFA"
                             "x",
                             3, nullptr, 0),
              2);

    // Too small: what fits (never half a character) is written and terminated, and the result is 0.
    std::memset(bytes, '#', sizeof bytes);
    // The whole text needs 1 + 2 + 1 = 4 bytes. In 3, the second character would leave no room for
    // the terminator, so only the a is kept. The # filling makes a missing terminator show.
    EXPECT_EQ(wideToCodePage(kShiftJis, L"a\u65E5", -1, bytes, 3), 0);
    EXPECT_STREQ(bytes, "a");

    wchar_t wide[2];
    EXPECT_EQ(codePageToWide(kShiftJis, "abc", -1, wide, 2), 0);
    EXPECT_STREQ(wide, L"a");
}

TEST(CodePage, UnreadableSourcesGiveZero)
{
    wchar_t wide[8];
    EXPECT_EQ(codePageToWide(kShiftJis, "a\x93", -1, wide, 8), 0);           // cut double-byte character
    EXPECT_EQ(codePageToWide({65001, "UTF-8"}, "\xC0\x80", -1, wide, 8), 0); // overlong UTF-8
    EXPECT_EQ(codePageToWide(kWindowsLatin1, "\x81", -1, wide, 8), 0);       // unassigned in 1252
    // A lone surrogate is not a character at all and fails the whole conversion, unlike one that
    // is merely absent from the code page and becomes a question mark.
    const wchar_t notACharacter[] = {L'a', static_cast<wchar_t>(0xD800), 0};
    char bytes[8];
    EXPECT_EQ(wideToCodePage(kShiftJis, notACharacter, -1, bytes, 8), 0);
}

TEST(CodePage, CStyleFunctionsTakeUtf8For65001)
{
    wchar_t wide[8];
    // A four-byte and a two-byte sequence become one wchar_t each, which with the terminator makes
    // 3.
    EXPECT_EQ(multiByteToWide(kUtf8CodePage, 0, "\xF0\x9F\x98\x80\xC3\xA9", -1, wide, 8), 3);
    EXPECT_STREQ(wide, L"\U0001F600\u00E9");
    char bytes[8];
    EXPECT_EQ(wideToMultiByte(kUtf8CodePage, 0, L"\u00E9", -1, bytes, 8), 3);
    EXPECT_STREQ(bytes, "\xC3\xA9");
}

TEST(PosixCharSystem, SurvivesReleaseToZeroAndIsShared)
{
    // A plain pointer, so that the test adds no reference of its own to the count read below.
    cpplib::CharSystem* chars = GetPlatform()->getCharSystem().get();
    ASSERT_NE(chars, nullptr);
    EXPECT_EQ(GetPlatform()->getCharSystem().get(), chars);
    const uint32_t before = chars->refCount();
    for (uint32_t i = 0; i < before; ++i)
        chars->release();
    EXPECT_EQ(chars->refCount(), 0u);
    wchar_t wide[4];
    EXPECT_EQ(chars->multiByteToWide("ok", -1, wide, 4), 3); // still alive
    // Puts back the references released above, since their holders will still release them.
    for (uint32_t i = 0; i < before; ++i)
        chars->addRef();
}

namespace {

// Runs in a fresh process: the language is read once per process.
bool convertsAsUser(const char* language, const char* lang, const char* expectedTag, int expectedCodePage,
                    const wchar_t* text, const char* expectedBytes)
{
    // These variables take precedence over LANG, so values inherited from the tester's environment
    // would hide the one under test. All of this must come before the first use of the language.
    unsetenv("LANGUAGE");
    unsetenv("LC_ALL");
    unsetenv("LC_MESSAGES");
    if (language)
        setenv("LANGUAGE", language, 1);
    setenv("LANG", lang, 1);
    bool ok = true;
    // Reports a failure and goes on, so that one run names every check that failed.
    auto check = [&](bool condition, const char* what) {
        if (!condition)
            std::cerr << "failed: " << what << "\n";
        ok = ok && condition;
    };
    check(userLanguage() == expectedTag, "language tag");
    check(platformlibposix::PosixCharSystem::codePage().number == expectedCodePage, "code page");
    cpplib::TCRefPtr<cpplib::CharSystem> chars = GetPlatform()->getCharSystem();
    char bytes[32];
    check(chars->wideToMultiByte(text, -1, bytes, 32) == static_cast<int>(std::strlen(expectedBytes)) + 1, "size");
    check(std::strcmp(bytes, expectedBytes) == 0, "bytes");
    wchar_t back[32];
    chars->multiByteToWide(bytes, -1, back, 32);
    // The way back cannot restore the emoji, which went out as a question mark, so the expected
    // text has one in its place.
    const std::wstring expectedBack = [&] {
        std::wstring w = text;
        for (wchar_t& c : w)
            if (c == L'\U0001F600')
                c = L'?';
        return w;
    }();
    check(expectedBack == back, "back to wide");
    return ok;
}

} // namespace

TEST(PosixCharSystemDeathTest, JapaneseUserConvertsThroughShiftJis)
{
    // The threadsafe style starts the test program anew for the child. A plain fork would inherit
    // a language that an earlier test had already caused to be read.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        std::exit(convertsAsUser(nullptr, "ja_JP.UTF-8", "ja-JP", 932, L"\u65E5\u672C\U0001F600", "\x93\xFA\x96\x7B?")
                      ? 0
                      : 1),
        testing::ExitedWithCode(0), "");
}

// LANGUAGE names Chinese and LANG Japanese; the expected page 950, not 932, shows which one
// decides.
TEST(PosixCharSystemDeathTest, LanguageListComesFirst)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // Traditional Chinese (Big5 family): 中 is A4 A4.
    EXPECT_EXIT(std::exit(convertsAsUser("zh_TW:en", "ja_JP.UTF-8", "zh-TW", 950, L"\u4E2D", "\xA4\xA4") ? 0 : 1),
                testing::ExitedWithCode(0), "");
}
