/*
 * Checks TextBuffer, which holds its text either as bytes or as wide characters and converts it
 * when the other form is asked for. The tests cover hexadecimal numbers, line breaks, UTF-8 and
 * growth, often by going from one form to the other and back.
 */
#include "walletdb/TextBuffer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

using namespace DBWallet;

TEST(TextBuffer, HexadecimalForms)
{
    const struct {
        uint64_t value;
        const char* text;
    } cases[] = {
        {0x0000000100000001ull, "100000001"},
        {0x5, "5"},
        {0, "0"},
        {0xFFFFFFFFull, "ffffffff"},
        {0xABC0000000Full, "abc0000000f"},
        {0xFFFFFFFFFFFFFFFFull, "ffffffffffffffff"},
    };
    for (const auto& c : cases) {
        TextBuffer bytes;
        bytes.appendByte('x');
        bytes.appendHex64(c.value);
        EXPECT_STREQ(bytes.bytes(), (std::string("x") + c.text).c_str());
        EXPECT_EQ(bytes.mode(), TextBuffer::Mode::Bytes);

        TextBuffer wide; // empty: the digits go in as wide text
        wide.appendHex64(c.value);
        EXPECT_EQ(wide.mode(), TextBuffer::Mode::Wide);
        // Starts as 1, so that the case of 0 shows that a value was really written.
        uint64_t back = 1;
        wide.readHex64(back);
        EXPECT_EQ(back, c.value) << c.text;
    }
}

TEST(TextBuffer, ReadHex32MovesPastTheFirstCharacterThatIsNoDigit)
{
    TextBuffer text;
    // The first read stops at ';' and the second at 'z', each stepping over that character; the
    // third finds nothing left and gives 0.
    text.appendBytes("1aF;20z", 7);
    uint32_t value = 0;
    text.readHex32(value);
    EXPECT_EQ(value, 0x1AFu);
    text.readHex32(value);
    EXPECT_EQ(value, 0x20u);
    text.readHex32(value);
    EXPECT_EQ(value, 0u);

    TextBuffer bytes;
    bytes.appendBytes("1a;xy", 5);
    bytes.readHex32(value);
    char rest[2] = {};
    // The ';' is already consumed, so exactly two bytes are left and a further read fails.
    EXPECT_TRUE(bytes.readBytes(rest, 2));
    EXPECT_EQ(std::string(rest, 2), "xy");
    EXPECT_FALSE(bytes.readBytes(rest, 1));
}

TEST(TextBuffer, LineBreaksAreOneByteInBytesAndCrLfInWideText)
{
    TextBuffer text;
    text.appendBytes("a\nb", 3);
    EXPECT_STREQ(text.wideText(), L"a\r\nb");
    // Four wide characters now: a, CR, LF, b. The length follows the form the buffer holds at the
    // moment.
    EXPECT_EQ(text.byteLength(), 4 * sizeof(wchar_t));
    text.appendWideText(L"\r\nc\rd");
    // Going back to bytes, CR LF becomes one LF while a CR on its own stays, which makes 7 bytes.
    EXPECT_STREQ(text.bytes(), "a\nb\nc\rd");
    EXPECT_EQ(text.byteLength(), 7u);
}

TEST(TextBuffer, Utf8ConversionsKeepEveryCharacterAndReplaceBrokenBytesOneByOne)
{
    TextBuffer text;
    text.appendWideText(L"K\u00e9y \u65e5\U0001F600");
    EXPECT_STREQ(text.bytes(), "K\xc3\xa9y \xe6\x97\xa5\xf0\x9f\x98\x80");
    EXPECT_STREQ(text.wideText(), L"K\u00e9y \u65e5\U0001F600");

    TextBuffer broken;
    // 0xE9 opens a longer sequence, but 'z' does not continue it, so only 0xE9 is replaced and 'z'
    // survives. The cut-off pair at the end gives one replacement character for each byte.
    broken.appendBytes("a\xe9z\xf0\x9f", 5);
    EXPECT_STREQ(broken.wideText(), L"a\ufffdz\ufffd\ufffd");
}

TEST(TextBuffer, LongTextsGrowAndStayTerminated)
{
    TextBuffer text;
    std::string expected;
    for (int i = 0; i < 500; ++i) {
        text.appendByte(uint8_t('a' + i % 26));
        expected += char('a' + i % 26);
    }
    EXPECT_EQ(text.length(), 500u);
    // strlen agrees with the length only if the terminator directly follows the text and no zero
    // lies inside it.
    EXPECT_EQ(std::strlen(text.bytes()), 500u);
    EXPECT_EQ(std::string(text.bytes()), expected);
    text.clear();
    EXPECT_EQ(text.mode(), TextBuffer::Mode::Empty);
    // An empty buffer answers an empty text in both forms, not null.
    EXPECT_STREQ(text.wideText(), L"");
    EXPECT_STREQ(text.bytes(), "");
}
