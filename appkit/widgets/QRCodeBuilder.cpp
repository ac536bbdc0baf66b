/*
 * Turns text into a QR code in byte mode, one ISO Latin-1 byte per character. The capacity table
 * yields the smallest version that holds the text and, within it, the strongest error correction
 * level that still fits. dataWithMessage packs the text into that version's data code words;
 * buildQRCodeWithMessage calls it first for the version and level, then has libqrencode encode the
 * same bytes and paints the resulting modules. Text that can't be encoded gives an empty array or
 * a null image.
 */
#include "appkit/widgets/QRCodeBuilder.h"

#include <qrencode.h>

#include <QPainter>

#include <memory>

namespace {

constexpr int kModulePixels = 8;
// Counted in modules, not pixels: the light border that the QR standard asks for on every side.
constexpr int kQuietZone = 4;

// MSB-first bit writer over a zeroed buffer.
class BitWriter {
public:
    explicit BitWriter(QByteArray& bytes) : m_bytes(bytes) {}
    // Only one bits are written and zeros just advance the position, so the buffer must start
    // zeroed and be long enough for all that is put. Putting 0b0100 in 4 bits at position 0 makes
    // the first byte 0x40 and leaves the position at 4.
    void put(uint32_t value, int bits)
    {
        for (int bit = bits - 1; bit >= 0; --bit, ++m_position)
            if (value >> bit & 1)
                m_bytes[m_position / 8] = char(uchar(m_bytes[m_position / 8]) | (0x80 >> (m_position % 8)));
    }
    int position() const { return m_position; }
    // Rounds up: position 12 becomes 16, while 16 stays 16.
    void skipToByte() { m_position = (m_position + 7) / 8 * 8; }

private:
    QByteArray& m_bytes;
    int m_position = 0;
};

// The text's ISO Latin-1 bytes; false when a character has none.
bool latin1Of(const QString& message, QByteArray& bytes)
{
    // Checked before converting, because toLatin1 doesn't report characters it can't represent.
    // Characters beyond the 16-bit range are refused as well, since both their surrogates lie
    // above 0xFF.
    for (QChar c : message)
        if (c.unicode() > 0xFF)
            return false;
    bytes = message.toLatin1();
    return true;
}

QRecLevel levelOf(char level)
{
    switch (level) {
    case 'H': return QR_ECLEVEL_H;
    case 'Q': return QR_ECLEVEL_Q;
    case 'M': return QR_ECLEVEL_M;
    default: return QR_ECLEVEL_L;
    }
}

} // namespace

// The order of the rows decides the result of versionForByteLength: versions ascend, and within
// each the levels run H, Q, M, L, from strongest correction and least room to weakest and most. A
// row holds version, level, text bytes and data code words. The code words exceed the bytes by 2
// up to version 9 and by 3 from version 10, the room taken by mode, length and terminator.
const std::array<QRCodeBuilder::Capacity, 160>& QRCodeBuilder::capacityTable()
{
    static const std::array<Capacity, 160> table = {{
        {1, 'H', 7, 9},        {1, 'Q', 11, 13},      {1, 'M', 14, 16},      {1, 'L', 17, 19},
        {2, 'H', 14, 16},      {2, 'Q', 20, 22},      {2, 'M', 26, 28},      {2, 'L', 32, 34},
        {3, 'H', 24, 26},      {3, 'Q', 32, 34},      {3, 'M', 42, 44},      {3, 'L', 53, 55},
        {4, 'H', 34, 36},      {4, 'Q', 46, 48},      {4, 'M', 62, 64},      {4, 'L', 78, 80},
        {5, 'H', 44, 46},      {5, 'Q', 60, 62},      {5, 'M', 84, 86},      {5, 'L', 106, 108},
        {6, 'H', 58, 60},      {6, 'Q', 74, 76},      {6, 'M', 106, 108},    {6, 'L', 134, 136},
        {7, 'H', 64, 66},      {7, 'Q', 86, 88},      {7, 'M', 122, 124},    {7, 'L', 154, 156},
        {8, 'H', 84, 86},      {8, 'Q', 108, 110},    {8, 'M', 152, 154},    {8, 'L', 192, 194},
        {9, 'H', 98, 100},     {9, 'Q', 130, 132},    {9, 'M', 180, 182},    {9, 'L', 230, 232},
        {10, 'H', 119, 122},   {10, 'Q', 151, 154},   {10, 'M', 213, 216},   {10, 'L', 271, 274},
        {11, 'H', 137, 140},   {11, 'Q', 177, 180},   {11, 'M', 251, 254},   {11, 'L', 321, 324},
        {12, 'H', 155, 158},   {12, 'Q', 203, 206},   {12, 'M', 287, 290},   {12, 'L', 367, 370},
        {13, 'H', 177, 180},   {13, 'Q', 241, 244},   {13, 'M', 331, 334},   {13, 'L', 425, 428},
        {14, 'H', 194, 197},   {14, 'Q', 258, 261},   {14, 'M', 362, 365},   {14, 'L', 458, 461},
        {15, 'H', 220, 223},   {15, 'Q', 292, 295},   {15, 'M', 412, 415},   {15, 'L', 520, 523},
        {16, 'H', 250, 253},   {16, 'Q', 322, 325},   {16, 'M', 450, 453},   {16, 'L', 586, 589},
        {17, 'H', 280, 283},   {17, 'Q', 364, 367},   {17, 'M', 504, 507},   {17, 'L', 644, 647},
        {18, 'H', 310, 313},   {18, 'Q', 394, 397},   {18, 'M', 560, 563},   {18, 'L', 718, 721},
        {19, 'H', 338, 341},   {19, 'Q', 442, 445},   {19, 'M', 624, 627},   {19, 'L', 792, 795},
        {20, 'H', 382, 385},   {20, 'Q', 482, 485},   {20, 'M', 666, 669},   {20, 'L', 858, 861},
        {21, 'H', 403, 406},   {21, 'Q', 509, 512},   {21, 'M', 711, 714},   {21, 'L', 929, 932},
        {22, 'H', 439, 442},   {22, 'Q', 565, 568},   {22, 'M', 779, 782},   {22, 'L', 1003, 1006},
        {23, 'H', 461, 464},   {23, 'Q', 611, 614},   {23, 'M', 857, 860},   {23, 'L', 1091, 1094},
        {24, 'H', 511, 514},   {24, 'Q', 661, 664},   {24, 'M', 911, 914},   {24, 'L', 1171, 1174},
        {25, 'H', 535, 538},   {25, 'Q', 715, 718},   {25, 'M', 997, 1000},  {25, 'L', 1273, 1276},
        {26, 'H', 593, 596},   {26, 'Q', 751, 754},   {26, 'M', 1059, 1062}, {26, 'L', 1367, 1370},
        {27, 'H', 625, 628},   {27, 'Q', 805, 808},   {27, 'M', 1125, 1128}, {27, 'L', 1465, 1468},
        {28, 'H', 658, 661},   {28, 'Q', 868, 871},   {28, 'M', 1190, 1193}, {28, 'L', 1528, 1531},
        {29, 'H', 698, 701},   {29, 'Q', 908, 911},   {29, 'M', 1264, 1267}, {29, 'L', 1628, 1631},
        {30, 'H', 742, 745},   {30, 'Q', 982, 985},   {30, 'M', 1370, 1373}, {30, 'L', 1732, 1735},
        {31, 'H', 790, 793},   {31, 'Q', 1030, 1033}, {31, 'M', 1452, 1455}, {31, 'L', 1840, 1843},
        {32, 'H', 842, 845},   {32, 'Q', 1112, 1115}, {32, 'M', 1538, 1541}, {32, 'L', 1952, 1955},
        {33, 'H', 898, 901},   {33, 'Q', 1168, 1171}, {33, 'M', 1628, 1631}, {33, 'L', 2068, 2071},
        {34, 'H', 958, 961},   {34, 'Q', 1228, 1231}, {34, 'M', 1722, 1725}, {34, 'L', 2188, 2191},
        {35, 'H', 983, 986},   {35, 'Q', 1283, 1286}, {35, 'M', 1809, 1812}, {35, 'L', 2303, 2306},
        {36, 'H', 1051, 1054}, {36, 'Q', 1351, 1354}, {36, 'M', 1911, 1914}, {36, 'L', 2431, 2434},
        {37, 'H', 1093, 1096}, {37, 'Q', 1423, 1426}, {37, 'M', 1989, 1992}, {37, 'L', 2563, 2566},
        {38, 'H', 1139, 1142}, {38, 'Q', 1499, 1502}, {38, 'M', 2099, 2102}, {38, 'L', 2699, 2702},
        {39, 'H', 1219, 1222}, {39, 'Q', 1579, 1582}, {39, 'M', 2213, 2216}, {39, 'L', 2809, 2812},
        {40, 'H', 1273, 1276}, {40, 'Q', 1663, 1666}, {40, 'M', 2331, 2334}, {40, 'L', 2953, 2956},
    }};
    return table;
}

// Takes the first row with enough room. 15 bytes pass over 7, 11 and 14 and stop at 17: version 1,
// level L, 19 code words. 18 bytes don't fit version 1 and get version 2, level Q. Above 2953
// bytes the result is 0 and the outputs stay untouched; either output may be null.
int QRCodeBuilder::versionForByteLength(int length, char* level, int* codeWords)
{
    for (const Capacity& row : capacityTable()) {
        if (row.bytes >= length) {
            if (level)
                *level = row.level;
            if (codeWords)
                *codeWords = row.codeWords;
            return row.version;
        }
    }
    return 0;
}

QByteArray QRCodeBuilder::dataWithMessage(const QString& message, int* version, char* level)
{
    QByteArray text;
    if (!latin1Of(message, text))
        return QByteArray();
    char chosenLevel = 'L';
    int codeWords = 0;
    const int chosenVersion = versionForByteLength(int(text.size()), &chosenLevel, &codeWords);
    if (chosenVersion == 0)
        return QByteArray();
    // The QR standard gives the byte-mode length field 8 bits up to version 9 and 16 bits from
    // version 10.
    const int countBits = chosenVersion <= 9 ? 8 : 16;
    // Mode, length and text bits rounded up to whole bytes. 7 bytes in version 1 need (56 + 8 + 4
    // + 7) / 8 = 9, just what level H has. This bound keeps the writer inside the buffer.
    if (codeWords < (8 * int(text.size()) + countBits + 4 + 7) / 8)
        return QByteArray();
    QByteArray data(codeWords, '\0');
    BitWriter writer(data);
    // The mode indicator for byte data; the order mode, length, text is fixed by the standard.
    writer.put(0b0100, 4);
    writer.put(uint32_t(text.size()), countBits);
    for (char byte : text)
        writer.put(uchar(byte), 8);
    // The terminator, then zero bits to the byte boundary (the buffer is zeroed).
    writer.put(0, std::min(4, 8 * codeWords - writer.position()));
    // Mode and length take 12 or 20 bits and the text whole bytes, so the 4 terminator bits
    // already end on a byte boundary.
    writer.skipToByte();
    bool first = true;
    // The standard's pad bytes alternate, starting with 236. The text "A" gets 9 code words: 0x40,
    // 0x14, 0x10, then 236, 17, 236, 17, 236, 17.
    for (int index = writer.position() / 8; index < codeWords; ++index, first = !first)
        data[index] = char(first ? 236 : 17);
    // Written only on success, so after an empty result the caller's values are as they were.
    if (version)
        *version = chosenVersion;
    if (level)
        *level = chosenLevel;
    return data;
}

QImage QRCodeBuilder::buildQRCodeWithMessage(const QString& message)
{
    int version = 0;
    char level = 'L';
    if (dataWithMessage(message, &version, &level).isEmpty())
        return QImage();
    // This conversion can't fail: dataWithMessage has already accepted the same text.
    QByteArray text;
    latin1Of(message, text);
    // The length is passed explicitly, so a zero byte doesn't end the text. The deleter frees the
    // code on every way out.
    const std::unique_ptr<QRcode, void (*)(QRcode*)> code(
        QRcode_encodeData(int(text.size()), reinterpret_cast<const unsigned char*>(text.constData()), version,
                          levelOf(level)),
        &QRcode_free);
    // The library treats the version as a minimum and may return a larger one; such a code would
    // no longer match the version chosen from the table.
    if (!code || code->version != version)
        return QImage();
    // A version 1 code is 21 modules wide, so the picture is (21 + 8) * 8 = 232 pixels square.
    const int side = (code->width + 2 * kQuietZone) * kModulePixels;
    QImage image(side, side, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    // The library stores one byte per module, row by row; its lowest bit says dark, and the other
    // bits carry unrelated details that the mask drops.
    for (int y = 0; y < code->width; ++y)
        for (int x = 0; x < code->width; ++x)
            if (code->data[y * code->width + x] & 1)
                painter.fillRect((x + kQuietZone) * kModulePixels, (y + kQuietZone) * kModulePixels, kModulePixels,
                                 kModulePixels, Qt::black);
    return image;
}
