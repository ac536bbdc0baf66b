#include "walletmodel/xml/Base64.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::string encode(const std::string& bytes)
{
    const ByteBuffer text = base64Encode(bytes.data(), bytes.size());
    return text.empty() ? std::string() : std::string(reinterpret_cast<const char*>(text.data()));
}

std::string decode(const char* text)
{
    ByteBuffer bytes;
    EXPECT_TRUE(base64Decode(text, bytes));
    return std::string(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

} // namespace

// RFC 4648, section 10, each text followed by the final line break.
TEST(Base64, TestVectorsOfTheStandard)
{
    const struct {
        const char* bytes;
        const char* text;
    } cases[] = {
        {"f", "Zg==\n"},         {"fo", "Zm8=\n"},         {"foo", "Zm9v\n"}, {"foob", "Zm9vYg==\n"},
        {"fooba", "Zm9vYmE=\n"}, {"foobar", "Zm9vYmFy\n"}, {"abc", "YWJj\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bytes);
        EXPECT_EQ(encode(c.bytes), c.text);
        EXPECT_EQ(decode(c.text), c.bytes);
    }
}

TEST(Base64, AllByteValuesUseTheStandardAlphabet)
{
    const std::string bytes("\xfb\xff\xbf\x00\x10\x83", 6);
    EXPECT_EQ(encode(bytes), "+/+/ABCD\n");
    EXPECT_EQ(decode("+/+/ABCD\n"), bytes);
}

TEST(Base64, LineBreakAfterEvery72Characters)
{
    // 54 bytes fill one line exactly; 55 start a second line.
    const std::string line(72, 'Y');
    const std::string ones(54, '\xff');
    const std::string fullLine(72, '/');
    EXPECT_EQ(encode(ones), fullLine + "\n\n");
    EXPECT_EQ(encode(ones + '\xff'), fullLine + "\n/w==\n");

    std::string bytes;
    for (int i = 0; i < 1000; ++i)
        bytes += char(i * 7);
    const std::string text = encode(bytes);
    size_t start = 0;
    int lines = 0;
    for (size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1, ++lines) {
        if (end + 1 < text.size()) {
            EXPECT_EQ(end - start, 72u) << "line " << lines;
        }
    }
    EXPECT_EQ(start, text.size()) << "the text ends in a line break";
    EXPECT_EQ(decode(text.c_str()), bytes);
}

TEST(Base64, NothingGivesNothing)
{
    EXPECT_TRUE(base64Encode(nullptr, 3).empty());
    EXPECT_TRUE(base64Encode("abc", 0).empty());

    ByteBuffer bytes(4);
    EXPECT_FALSE(base64Decode(nullptr, bytes));
    EXPECT_TRUE(bytes.empty());
    bytes = ByteBuffer(4);
    EXPECT_FALSE(base64Decode("", bytes));
    EXPECT_TRUE(bytes.empty());
}

TEST(Base64, DecodingPassesOverCharactersOutsideTheAlphabet)
{
    EXPECT_EQ(decode("Zm9v\r\nYmFy"), "foobar");
    EXPECT_EQ(decode(" Zm\x80 9v*\xff"), "foo");
    // A text of nothing but line breaks holds no bytes.
    EXPECT_EQ(decode("\n\n"), "");
}
