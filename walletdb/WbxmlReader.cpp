/*
 * Parses a document by recursive descent: readDocument checks the header and root tag, then
 * readContent reads an element's fields and after them its nested elements. A node that accepts a
 * nested element calls readContent again on the same reader, so position, depth and failure are
 * shared by the whole tree. Failure is permanent: once set, no further byte is read.
 */
#include "walletdb/WbxmlReader.h"

#include "walletdb/TextBuffer.h"
#include "walletdb/UnknownData.h"
#include "walletdb/WbxmlNode.h"
#include "walletdb/WbxmlWriter.h"

#include <cstring>
#include <memory>

namespace DBWallet {

namespace {
// The two flag bits are ignored, so 0x01, 0x41, 0x81 and 0xC1 all count as an end.
bool isEnd(uint8_t byte) { return (byte & 0x3F) == WbxmlWriter::kEnd; }
} // namespace

bool WbxmlReader::fail()
{
    m_failed = true;
    return false;
}

bool WbxmlReader::nextByte(uint8_t& byte)
{
    if (m_failed || m_position >= m_length)
        return fail();
    byte = m_bytes[m_position++];
    return true;
}

bool WbxmlReader::readDocument(WbxmlNode& root)
{
    const size_t headerLength = sizeof WbxmlWriter::kHeader;
    if (m_length < headerLength || std::memcmp(m_bytes, WbxmlWriter::kHeader, headerLength) != 0)
        return fail();
    m_position = headerLength;
    uint8_t start = 0;
    if (!nextByte(start) || (start & 0x3F) != root.tag())
        return fail();
    return readContent(root, start & WbxmlWriter::kHasFields, start & WbxmlWriter::kHasChildren);
}

bool WbxmlReader::readContent(WbxmlNode& node, bool hasFields, bool hasChildren)
{
    if (m_failed)
        return false;
    // The root is at depth 1, so 256 levels are accepted and the 257th fails. This bounds the
    // recursion on damaged input.
    if (++m_depth > kMaxDepth)
        return fail();
    const bool read = (!hasFields || readFields(node)) && (!hasChildren || readChildren(node));
    --m_depth;
    return read && !m_failed;
}

bool WbxmlReader::readFields(WbxmlNode& node)
{
    for (;;) {
        uint8_t tag = 0;
        if (!nextByte(tag))
            return false;
        if (isEnd(tag))
            return true;
        uint8_t marker = 0;
        // A field tag has no flag bits: 0x05 is accepted, 0x85 fails the read.
        if (tag > 0x3F || !nextByte(marker) || marker != WbxmlWriter::kInlineString)
            return fail();
        const auto* begin = m_bytes + m_position;
        // The search stops at the end of the document, so a text without its 0 byte fails instead
        // of running past the buffer.
        const void* terminator = std::memchr(begin, 0, m_length - m_position);
        if (!terminator)
            return fail();
        const auto length = size_t(static_cast<const uint8_t*>(terminator) - begin);
        // Skips the text and its 0 byte: for 41 42 00 the length is 2 and the position moves by 3.
        m_position += length + 1;

        TextBuffer value(m_utf8);
        value.appendBytes(reinterpret_cast<const char*>(begin), length);
        // An unknown field keeps the document's own bytes, not the converted value, so that it can
        // be written back unchanged.
        if (!node.setField(tag, value))
            node.keepUnknown().fields.push_back({tag, std::string(reinterpret_cast<const char*>(begin), length)});
    }
}

bool WbxmlReader::readChildren(WbxmlNode& node)
{
    for (;;) {
        uint8_t start = 0;
        if (!nextByte(start))
            return false;
        if (isEnd(start))
            return true;
        const uint8_t tag = start & 0x3F;
        const bool hasFields = start & WbxmlWriter::kHasFields;
        const bool hasChildren = start & WbxmlWriter::kHasChildren;
        // A node that refuses the tag must have read nothing, because the same content is then
        // read here into the unknown data.
        if (!node.createChild(tag, hasFields, hasChildren, *this)) {
            auto content = std::make_unique<UnknownData::Content>(tag, hasFields, hasChildren);
            if (!readContent(*content, hasFields, hasChildren))
                return false;
            node.keepUnknown().elements.push_back(std::move(content));
        }
        // A child may be accepted although its content was damaged; only the failure flag tells.
        if (m_failed)
            return false;
    }
}

} // namespace DBWallet
