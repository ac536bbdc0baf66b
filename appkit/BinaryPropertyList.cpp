/*
 * Writes and reads a flat dictionary of strings to byte arrays as a binary property list. The
 * writer lays down the header, the objects, the table of their offsets and a 32-byte trailer, in
 * that order, because table and trailer depend on what came before. The reader starts from the
 * trailer: parseTrailer must succeed first, as the other methods rely on the sizes and table
 * position it stores. From there references lead through objectStart and readMarker to each key
 * and value. Values other than data make the whole read fail.
 */
#include "appkit/BinaryPropertyList.h"

#include <QList>

namespace {

const QByteArray kHeader = QByteArrayLiteral("bplist00");
constexpr int kTrailerSize = 32;

// Highest byte first: 0x012c in two bytes is 01 2c. Bytes above the given size are dropped, so
// callers choose the size with bytesFor or pass a fixed one that is wide enough.
void appendBigEndian(QByteArray& out, uint64_t value, int size)
{
    for (int i = size - 1; i >= 0; --i)
        out.append(char((value >> (8 * i)) & 0xff));
}

// 255 takes one byte, 256 two and 65536 four. Only powers of two occur, because an integer marker
// stores the exponent.
int bytesFor(uint64_t value) { return value <= 0xff ? 1 : value <= 0xffff ? 2 : value <= 0xffffffffu ? 4 : 8; }

// A marker with its length: below 15 in the low nibble, else 0xF and an integer object.
void appendMarker(QByteArray& out, uint8_t type, uint64_t length)
{
    if (length < 15) {
        out.append(char(type | length));
        return;
    }
    out.append(char(type | 0x0f));
    const int size = bytesFor(length);
    // The low nibble is the power of two of the size. A data length of 300 is written as 4f 11 01
    // 2c: marker, two-byte integer, 300.
    out.append(char(0x10 | (size == 1 ? 0 : size == 2 ? 1 : size == 4 ? 2 : 3)));
    appendBigEndian(out, length, size);
}

void appendString(QByteArray& out, const QString& text)
{
    bool ascii = true;
    for (QChar c : text)
        ascii = ascii && c.unicode() < 0x80;
    // ASCII text takes one byte per character, anything else two bytes per UTF-16 unit. The marker
    // counts units, not bytes: "ä" becomes 61 00 e4.
    if (ascii) {
        appendMarker(out, 0x50, uint64_t(text.size()));
        out.append(text.toLatin1());
        return;
    }
    appendMarker(out, 0x60, uint64_t(text.size()));
    for (QChar c : text)
        appendBigEndian(out, c.unicode(), 2);
}

class Reader {
public:
    // Only a reference is kept, so the bytes must outlive the reader.
    explicit Reader(const QByteArray& bytes) : m_bytes(bytes) {}

    bool readUnsigned(qsizetype at, int size, uint64_t* value) const
    {
        // Eight bytes are the most a uint64_t can hold. On failure the caller's value is left
        // untouched.
        if (at < 0 || size <= 0 || size > 8 || at + size > m_bytes.size())
            return false;
        uint64_t result = 0;
        for (int i = 0; i < size; ++i)
            result = (result << 8) | uint8_t(m_bytes.at(at + i));
        *value = result;
        return true;
    }

    bool parseTrailer()
    {
        // Header and trailer together need at least 40 bytes.
        if (m_bytes.size() < kHeader.size() + kTrailerSize || !m_bytes.startsWith(kHeader))
            return false;
        const qsizetype trailer = m_bytes.size() - kTrailerSize;
        // The first six bytes of the trailer are not read; the two widths follow them.
        m_offsetSize = uint8_t(m_bytes.at(trailer + 6));
        m_refSize = uint8_t(m_bytes.at(trailer + 7));
        uint64_t tableOffset = 0;
        if (!readUnsigned(trailer + 8, 8, &m_objectCount) || !readUnsigned(trailer + 16, 8, &m_topObject) ||
            !readUnsigned(trailer + 24, 8, &tableOffset))
            return false;
        // Must come before the division below, which a zero offset size would break.
        if (m_offsetSize < 1 || m_offsetSize > 8 || m_refSize < 1 || m_refSize > 8)
            return false;
        if (m_objectCount == 0 || m_topObject >= m_objectCount)
            return false;
        // Dividing avoids the overflow that multiplying a huge object count could cause, and the
        // first test keeps the subtraction from wrapping. With the trailer at 100, the table at 90
        // and one-byte offsets, at most 10 objects are accepted.
        if (tableOffset > uint64_t(trailer) || m_objectCount > (uint64_t(trailer) - tableOffset) / m_offsetSize)
            return false;
        m_tableOffset = qsizetype(tableOffset);
        return true;
    }

    // The start of the object, inside the object area.
    bool objectStart(uint64_t ref, qsizetype* at) const
    {
        uint64_t offset = 0;
        if (ref >= m_objectCount || !readUnsigned(m_tableOffset + qsizetype(ref) * m_offsetSize, m_offsetSize, &offset))
            return false;
        // An object may not start in the header or in the offset table.
        if (offset < uint64_t(kHeader.size()) || offset >= uint64_t(m_tableOffset))
            return false;
        *at = qsizetype(offset);
        return true;
    }

    // The marker's type nibble and length; at moves past the marker.
    bool readMarker(qsizetype& at, uint8_t* type, uint64_t* length) const
    {
        uint64_t marker = 0;
        if (!readUnsigned(at, 1, &marker))
            return false;
        ++at;
        *type = uint8_t(marker & 0xf0);
        *length = marker & 0x0f;
        // A nibble below 15 is the length itself; 15 announces an integer object that holds it.
        if (*length != 0x0f)
            return true;
        uint64_t sizeMarker = 0;
        // Accepts only the markers 0x10 to 0x13, for integers of 1, 2, 4 or 8 bytes.
        if (!readUnsigned(at, 1, &sizeMarker) || (sizeMarker & 0xf0) != 0x10 || (sizeMarker & 0x0f) > 3)
            return false;
        const int size = 1 << (sizeMarker & 0x0f);
        if (!readUnsigned(at + 1, size, length))
            return false;
        at += 1 + size;
        return true;
    }

    bool fits(qsizetype at, uint64_t length, int unit) const
    {
        return length <= uint64_t(m_tableOffset - at) / uint64_t(unit);
    }

    bool readString(uint64_t ref, QString* text) const
    {
        qsizetype at = 0;
        uint8_t type = 0;
        uint64_t length = 0;
        if (!objectStart(ref, &at) || !readMarker(at, &type, &length))
            return false;
        if (type == 0x50 && fits(at, length, 1)) {
            *text = QString::fromLatin1(m_bytes.constData() + at, qsizetype(length));
            return true;
        }
        if (type == 0x60 && fits(at, length, 2)) {
            QString result;
            // Units are copied one by one, so surrogate pairs come through unchanged, as QString
            // holds UTF-16 too.
            for (uint64_t i = 0; i < length; ++i) {
                uint64_t unit = 0;
                readUnsigned(at + qsizetype(2 * i), 2, &unit);
                result.append(QChar(char16_t(unit)));
            }
            *text = result;
            return true;
        }
        return false;
    }

    bool readData(uint64_t ref, QByteArray* data) const
    {
        qsizetype at = 0;
        uint8_t type = 0;
        uint64_t length = 0;
        if (!objectStart(ref, &at) || !readMarker(at, &type, &length) || type != 0x40 || !fits(at, length, 1))
            return false;
        *data = m_bytes.mid(at, qsizetype(length));
        return true;
    }

    std::optional<QMap<QString, QByteArray>> readRootDictionary() const
    {
        qsizetype at = 0;
        uint8_t type = 0;
        uint64_t count = 0;
        if (!objectStart(m_topObject, &at) || !readMarker(at, &type, &count) || type != 0xd0)
            return std::nullopt;
        if (count > uint64_t(m_tableOffset - at) / (2 * uint64_t(m_refSize)))
            return std::nullopt;
        QMap<QString, QByteArray> dictionary;
        for (uint64_t i = 0; i < count; ++i) {
            uint64_t keyRef = 0;
            uint64_t valueRef = 0;
            QString key;
            QByteArray value;
            // All key references come first, then all value references. With three entries and
            // one-byte references, the second entry has its key at offset 1 and its value at
            // offset 4.
            if (!readUnsigned(at + qsizetype(i) * m_refSize, m_refSize, &keyRef) ||
                !readUnsigned(at + qsizetype(count + i) * m_refSize, m_refSize, &valueRef) ||
                !readString(keyRef, &key) || !readData(valueRef, &value))
                return std::nullopt;
            // If a key occurs twice, the later value replaces the earlier one.
            dictionary.insert(key, value);
        }
        return dictionary;
    }

private:
    const QByteArray& m_bytes;
    int m_offsetSize = 0;
    int m_refSize = 0;
    uint64_t m_objectCount = 0;
    uint64_t m_topObject = 0;
    qsizetype m_tableOffset = 0;
};

} // namespace

namespace BinaryPropertyList {

// An empty dictionary takes 42 bytes: 8 of header, the marker d0, one offset of value 8 and the
// trailer.
QByteArray writeDictionary(const QMap<QString, QByteArray>& dictionary)
{
    // Object 0 is the dictionary, then the keys, then the values.
    const uint64_t count = uint64_t(dictionary.size());
    const uint64_t objectCount = 1 + 2 * count;
    // Sized by the object count: 127 entries make 255 objects and one-byte references, 128 make
    // 257 and need two bytes.
    const int refSize = bytesFor(objectCount);
    QByteArray out = kHeader;
    QList<uint64_t> offsets;
    // Every offset is noted just before its object is appended, so the table ends up in object
    // order.
    offsets << uint64_t(out.size());
    appendMarker(out, 0xd0, count);
    // Keys are objects 1 to count and values the next count, so both reference lists form one
    // rising sequence.
    for (uint64_t i = 0; i < 2 * count; ++i)
        appendBigEndian(out, 1 + i, refSize);
    for (auto it = dictionary.begin(); it != dictionary.end(); ++it) {
        offsets << uint64_t(out.size());
        appendString(out, it.key());
    }
    // Walks the map in the same order as the key loop, which is what pairs each value with its
    // key.
    for (auto it = dictionary.begin(); it != dictionary.end(); ++it) {
        offsets << uint64_t(out.size());
        appendMarker(out, 0x40, uint64_t(it.value().size()));
        out.append(it.value());
    }
    const uint64_t tableOffset = uint64_t(out.size());
    // The table starts behind every object, so a width that holds its offset holds all the others.
    const int offsetSize = bytesFor(tableOffset);
    for (uint64_t offset : offsets)
        appendBigEndian(out, offset, offsetSize);
    // The trailer must come to exactly 32 bytes: 6 zeros, 2 widths and three 8-byte numbers.
    out.append(QByteArray(6, '\0'));
    out.append(char(offsetSize));
    out.append(char(refSize));
    appendBigEndian(out, objectCount, 8);
    // The top object is number 0, the dictionary written first.
    appendBigEndian(out, 0, 8);
    appendBigEndian(out, tableOffset, 8);
    return out;
}

std::optional<QMap<QString, QByteArray>> readDictionary(const QByteArray& bytes)
{
    Reader reader(bytes);
    // Empty or short input ends here, since it cannot hold both header and trailer.
    if (!reader.parseTrailer())
        return std::nullopt;
    return reader.readRootDictionary();
}

} // namespace BinaryPropertyList
