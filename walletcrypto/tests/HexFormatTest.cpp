/*
 * Checks the narrow and wide hex formatters on the same values, from zero to the largest 32-bit
 * one, and the narrow one on a buffer that is too short.
 */
#include "walletcrypto/HexFormat.h"

#include <gtest/gtest.h>

#include <string>

TEST(HexFormat, LowercaseDigitsWithoutLeadingZeros)
{
    const struct {
        uint32_t value;
        const char* text;
    } cases[] = {{0, "0"}, {255, "ff"}, {0x100000, "100000"}, {0xABCDEF12, "abcdef12"}, {0xFFFFFFFF, "ffffffff"}};
    for (const auto& c : cases) {
        // Eight digits and the terminator, the longest text a 32-bit value can give.
        char narrow[9];
        wchar_t wide[9];
        formatHexU32(c.value, narrow, 9);
        formatHexU32Wide(c.value, wide, 9);
        EXPECT_STREQ(narrow, c.text);
        EXPECT_EQ(std::wstring(wide), std::wstring(c.text, c.text + std::string(c.text).size()));
    }
}

TEST(HexFormat, TooSmallBufferGetsAnEmptyText)
{
    // Filled with x so that the empty text has to be written by the call. 0x12345 needs six
    // characters with its terminator, while 0x123 needs exactly the four there are.
    char buffer[4] = {'x', 'x', 'x', 'x'};
    formatHexU32(0x12345, buffer, 4);
    EXPECT_STREQ(buffer, "");
    formatHexU32(0x123, buffer, 4);
    EXPECT_STREQ(buffer, "123");
}
