/*
 * Checks that encoding and decoding character references undo each other, and that decoding passes
 * over malformed or out-of-range references unchanged.
 */
#include "base/CharacterReferences.h"

#include <gtest/gtest.h>

TEST(CharacterReferences, EncodeAndDecodeAreInverse)
{
    struct Case {
        std::wstring text;
        std::wstring encoded;
    };
    // The ampersand is encoded as well; otherwise a text that already contains &#65; would come
    // back as A.
    const Case cases[] = {
        {L"a&b", L"a&#38;b"},
        {L"\U0001F600", L"&#128512;"},
        {L"Caf\u00E9 \u65E5", L"Caf\u00E9 \u65E5"}, // within 16 bits: unchanged
        {L"\U00010000", L"\U00010000"},             // U+10000 itself is left as it is
        {L"x\U00010001&\U0010FFFF", L"x&#65537;&#38;&#1114111;"},
        {L"", L""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(encodeCharacterReferences(c.text), c.encoded);
        EXPECT_EQ(decodeCharacterReferences(c.encoded), c.text);
    }
}

TEST(CharacterReferences, DecodeLeavesAnythingElseAsWritten)
{
    // The last number does not fit in 64 bits, so it must not wrap round to a valid character.
    const std::wstring unchanged[] = {
        L"Tom & Jerry",
        L"&amp;",
        L"&#",
        L"&#;",
        L"&#123",
        L"&#12a;",
        L"a&#x41;",
        L"&#0;",       // NUL would end the name early
        L"&#55296;",   // a surrogate is no character
        L"&#1114112;", // above U+10FFFF
        L"&#99999999999999999999;",
    };
    for (const std::wstring& text : unchanged)
        EXPECT_EQ(decodeCharacterReferences(text), text) << text.size();

    // Only the middle reference is complete; the ampersands around it stay.
    EXPECT_EQ(decodeCharacterReferences(L"&&#65;&"), L"&A&");
}
