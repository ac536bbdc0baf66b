/*
 * Writes a tree of nodes depth first into one output buffer, in the layout WbxmlReader expects.
 * Nodes call back into the writer: writeElement asks a node for its fields and children, and the
 * node answers through writeField and writeNode. Unknown data kept from reading is merged in on
 * the way.
 */
#include "walletdb/WbxmlWriter.h"

#include "walletdb/UnknownData.h"
#include "walletdb/WbxmlNode.h"

#include <cstring>

namespace DBWallet {

void WbxmlWriter::writeDocument(WbxmlNode& root)
{
    m_output.appendBytes(reinterpret_cast<const char*>(kHeader), sizeof kHeader);
    writeNode(root);
}

void WbxmlWriter::writeNode(WbxmlNode& node)
{
    // Same limit as the reader's: the root is written at depth 0, so 256 levels fit and the 257th
    // fails. The failure stays set and later nodes are skipped, but enclosing elements still
    // append their end bytes.
    if (m_failed || m_depth >= WbxmlReader::kMaxDepth) {
        m_failed = true;
        return;
    }
    ++m_depth;
    writeElement(node);
    --m_depth;
}

void WbxmlWriter::writeElement(WbxmlNode& node)
{
    const UnknownData* unknown = node.unknownData();
    // Kept data counts for the start byte too; without it, a node with only unknown fields would
    // be written without the flag that makes a reader look for them.
    const bool keptFields = unknown && !unknown->fields.empty();
    const bool keptElements = unknown && !unknown->elements.empty();
    const bool hasChildren = node.hasChildElements() || keptElements;
    const bool hasFields = keptFields || node.hasTextFields();

    // Tag 5 with both fields and nested elements becomes 0xC5.
    m_output.appendByte(uint8_t((node.tag() & 0x3F) | (hasFields ? kHasFields : 0) | (hasChildren ? kHasChildren : 0)));
    if (hasFields) {
        if (node.hasTextFields())
            node.writeFields(*this);
        if (keptFields)
            for (const UnknownData::Field& field : unknown->fields)
                writeRawField(field.tag, field.bytes.data(), field.bytes.size());
        m_output.appendByte(kEnd);
    }
    if (hasChildren) {
        if (keptElements)
            for (const auto& element : unknown->elements)
                writeNode(*element);
        node.writeChildren(*this);
        m_output.appendByte(kEnd);
    }
}

void WbxmlWriter::writeField(uint8_t tag, const wchar_t* text)
{
    TextBuffer value(m_utf8);
    value.appendWideText(text);
    writeField(tag, value);
}

void WbxmlWriter::writeField(uint8_t tag, TextBuffer& value)
{
    const char* bytes = value.bytes();
    writeRawField(tag, bytes, value.length());
}

void WbxmlWriter::writeRawField(uint8_t tag, const char* bytes, size_t length)
{
    // A 0 byte ends the value in the document: the text stops there.
    const void* terminator = std::memchr(bytes, 0, length);
    // Without the cut, a reader would end the value at the inner 0 byte and take the rest of the
    // text for further fields.
    if (terminator)
        length = size_t(static_cast<const char*>(terminator) - bytes);
    m_output.appendByte(tag);
    m_output.appendByte(kInlineString);
    m_output.appendBytes(bytes, length);
    m_output.appendByte(0);
}

} // namespace DBWallet
