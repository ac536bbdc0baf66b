#pragma once
#include "walletdb/TextBuffer.h"
#include "walletdb/WbxmlReader.h"

#include <cstddef>
#include <cstdint>

namespace DBWallet {

class WbxmlNode;

// Writes a WBXML document: the header 03 00 6A 00 00, then elements. An element is its tag plus
// 0x80 when it has fields and 0x40 when it has nested elements; then its fields (tag, 0x03, the
// text, 0x00) closed by 0x01; then its nested elements closed by 0x01. Elements nested deeper
// than a reader accepts are not written: the document fails instead of becoming unreadable.
class WbxmlWriter {
public:
    static constexpr uint8_t kHeader[5] = {0x03, 0x00, 0x6A, 0x00, 0x00};
    static constexpr uint8_t kEnd = 0x01;
    static constexpr uint8_t kInlineString = 0x03;
    static constexpr uint8_t kHasFields = 0x80;
    static constexpr uint8_t kHasChildren = 0x40;

    // utf8 false: field texts are converted with the platform character service.
    explicit WbxmlWriter(bool utf8 = true) : m_utf8(utf8) {}

    // The header and the root element with everything below it.
    void writeDocument(WbxmlNode& root);
    // Whether an element was nested deeper than WbxmlReader::kMaxDepth; the bytes are then no
    // document.
    bool failed() const { return m_failed; }
    void writeNode(WbxmlNode& node);
    void writeField(uint8_t tag, const wchar_t* text);
    void writeField(uint8_t tag, TextBuffer& value);

    const char* bytes() { return m_output.bytes(); }
    size_t length() const { return m_output.length(); }

private:
    void writeElement(WbxmlNode& node);
    void writeRawField(uint8_t tag, const char* bytes, size_t length);

    TextBuffer m_output;
    bool m_utf8;
    int m_depth = 0;
    bool m_failed = false;
};

} // namespace DBWallet
