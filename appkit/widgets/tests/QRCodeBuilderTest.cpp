/*
 * Pins the QR builder from the outside: the choice of version and level by message length, the
 * codeword bytes for three texts, inputs that give no symbol, and last a whole image read by a
 * separate decoder. dataWithMessage returns the codewords and reports its choice through two
 * out-parameters, which the byte checks rely on, since version and level decide how many codewords
 * there are and how wide the count is.
 */
#include "appkit/widgets/QRCodeBuilder.h"

#include <gtest/gtest.h>

#include <QProcess>
#include <QTemporaryDir>

namespace {

struct Choice {
    int length;
    int version;
    char level;
};

TEST(QRCodeBuilderTest, TheSmallestVersionWithTheStrongestLevelThatFits)
{
    const auto& table = QRCodeBuilder::capacityTable();
    EXPECT_EQ(table.front().version, 1);
    EXPECT_EQ(table.back().version, 40);
    // Four rows a version, strongest level first: row 5 is version 2, level Q. In this order the
    // first row with enough room is also the smallest version at its strongest level.
    for (size_t row = 0; row < table.size(); ++row) {
        EXPECT_EQ(table[row].version, int(row / 4) + 1);
        EXPECT_EQ(table[row].level, "HQML"[row % 4]);
    }
    // The lengths sit on the edges of the capacities: 7 bytes still fit 1-H and 8 do not; 17 fill
    // 1-L, and 18 move on to version 2, where the level rises to Q again. 2953 is the longest
    // text; one byte more gives version 0, no data and a level still at '-'.
    for (const Choice& c : {Choice{7, 1, 'H'}, Choice{8, 1, 'Q'}, Choice{17, 1, 'L'}, Choice{18, 2, 'Q'},
                            Choice{2953, 40, 'L'}, Choice{2954, 0, '-'}}) {
        char level = '-';
        int version = 0;
        const QByteArray data = QRCodeBuilder::dataWithMessage(QString(c.length, 'k'), &version, &level);
        EXPECT_EQ(version, c.version) << c.length;
        EXPECT_EQ(level, c.level) << c.length;
        EXPECT_EQ(data.isEmpty(), c.version == 0) << c.length;
    }
}

TEST(QRCodeBuilderTest, CodewordsCarryModeLengthTextTerminatorAndPads)
{
    int version = 0;
    char level = 0;
    // 15 bytes: version 1, level L, 19 codewords, an 8-bit count.
    const QByteArray small = QRCodeBuilder::dataWithMessage(QString(15, 'A'), &version, &level);
    ASSERT_EQ(version, 1);
    ASSERT_EQ(level, 'L');
    ASSERT_EQ(small.size(), 19);
    // The 4-bit mode shifts everything after it by half a byte. With a count of 15 and 'A' as
    // 0x41, the first two bytes are 0x40 and 0xF4, and each letter straddles two bytes.
    EXPECT_EQ(uchar(small[0]), 0x40 | (15 >> 4));
    EXPECT_EQ(uchar(small[1]) >> 4, 15 & 0xF);
    EXPECT_EQ(uchar(small[1]) & 0xF, 'A' >> 4);
    // 4 + 8 + 120 bits and the terminator end on a byte boundary: 17 bytes, then the pads.
    EXPECT_EQ(uchar(small[16]), ('A' & 0xF) << 4);
    EXPECT_EQ(uchar(small[17]), 236);
    EXPECT_EQ(uchar(small[18]), 17);
    // A longer run of pads alternates.
    const QByteArray padded = QRCodeBuilder::dataWithMessage("hi", &version, &level);
    // "hi" takes 4 + 8 + 16 bits and a 4-bit terminator, so four bytes; the other five of the nine
    // are pads, starting and ending with 236.
    ASSERT_EQ(padded.size(), 9);
    for (int index = 4; index < padded.size(); ++index)
        EXPECT_EQ(uchar(padded[index]), (index - 4) % 2 == 0 ? 236 : 17) << index;

    // From version 10 the count takes 16 bits.
    const QByteArray large = QRCodeBuilder::dataWithMessage(QString(300, 'z'), &version, &level);
    ASSERT_GE(version, 10);
    // 300 is 0x012C, so the bytes start 0x40, 0x12 and then a high half of 0xC.
    EXPECT_EQ(uchar(large[0]), 0x40 | (300 >> 12));
    EXPECT_EQ(uchar(large[1]), (300 >> 4) & 0xFF);
    EXPECT_EQ(uchar(large[2]) >> 4, 300 & 0xF);
}

TEST(QRCodeBuilderTest, ATextOutsideLatin1GivesNoSymbol)
{
    int version = 7;
    EXPECT_TRUE(QRCodeBuilder::dataWithMessage(QString::fromUtf8("key \xE2\x82\xAC"), &version, nullptr).isEmpty());
    EXPECT_TRUE(QRCodeBuilder::buildQRCodeWithMessage(QString::fromUtf8("key \xE2\x82\xAC")).isNull());
    EXPECT_TRUE(QRCodeBuilder::buildQRCodeWithMessage(QString(2954, 'x')).isNull());
}

// zbarimg, Debian's decoder, reads the symbol back as exactly the text.
TEST(QRCodeBuilderTest, TheSymbolScansToTheText)
{
    const QString url = "kestrin:/resetpassword/?key0=ABCD-1234&key1=EFGH-5678&key2=IJKL-9012&key3=MNOP-3456";
    const QImage image = QRCodeBuilder::buildQRCodeWithMessage(url);
    ASSERT_FALSE(image.isNull());
    QTemporaryDir dir;
    const QString file = dir.filePath("code.png");
    ASSERT_TRUE(image.save(file, "PNG"));
    QProcess zbar;
    zbar.start("zbarimg", {"--raw", "-q", file});
    // Skipping returns from the test, so a machine without the decoder does not fail it.
    if (!zbar.waitForStarted())
        GTEST_SKIP() << "zbarimg is missing (Debian: zbar-tools)";
    ASSERT_TRUE(zbar.waitForFinished(20000));
    // The decoder ends its output with a newline, which trimmed() removes before the comparison.
    EXPECT_EQ(QString::fromLatin1(zbar.readAllStandardOutput()).trimmed(), url);
}

} // namespace
