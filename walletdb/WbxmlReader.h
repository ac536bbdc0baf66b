#pragma once
#include <cstddef>
#include <cstdint>

namespace DBWallet {

class WbxmlNode;

// Reads a WBXML document written by WbxmlWriter into a tree of nodes. Fields and elements a
// node refuses are kept in it as unknown data. A cut or damaged document fails the read.
class WbxmlReader {
public:
    // Nesting deeper than this is taken for a damaged document.
    static constexpr int kMaxDepth = 256;

    // utf8 false: field texts are converted with the platform character service.
    WbxmlReader(const uint8_t* bytes, size_t length, bool utf8 = true) : m_bytes(bytes), m_length(length), m_utf8(utf8)
    {}

    // The header and the root element; false when the header is not 03 00 6A 00 00, the root
    // element is missing or has another tag, or the document is damaged.
    bool readDocument(WbxmlNode& root);
    // The fields and nested elements of an element whose start byte was read.
    bool readContent(WbxmlNode& node, bool hasFields, bool hasChildren);

    bool failed() const { return m_failed; }

private:
    bool nextByte(uint8_t& byte);
    bool fail();
    bool readFields(WbxmlNode& node);
    bool readChildren(WbxmlNode& node);

    const uint8_t* m_bytes;
    size_t m_length;
    size_t m_position = 0;
    int m_depth = 0;
    bool m_utf8;
    bool m_failed = false;
};

} // namespace DBWallet
