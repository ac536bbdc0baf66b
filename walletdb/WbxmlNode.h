#pragma once
#include <cstdint>
#include <memory>

namespace DBWallet {

class TextBuffer;
class UnknownData;
class WbxmlReader;
class WbxmlWriter;

// A node that is written to and read from a WBXML document. What a reader offers and the node
// refuses is kept and written back unchanged: unknown fields after the node's own fields,
// unknown elements before its own nested elements.
class WbxmlNode {
public:
    WbxmlNode();
    WbxmlNode(const WbxmlNode&) = delete;
    WbxmlNode& operator=(const WbxmlNode&) = delete;
    virtual ~WbxmlNode();

    // The element tag (0 to 63, never 1, which marks an end).
    virtual uint8_t tag() const = 0;
    virtual bool hasChildElements() const { return false; }
    virtual bool hasTextFields() const { return false; }
    virtual void writeFields(WbxmlWriter&) {}
    virtual void writeChildren(WbxmlWriter&) {}
    // Takes the value of a field; false when the tag is not the node's own.
    virtual bool setField(uint8_t, TextBuffer&) { return false; }
    // Builds a child from a nested element by reading its content from the reader
    // (WbxmlReader::readContent); false, reading nothing, when the tag is not the node's own.
    virtual bool createChild(uint8_t, bool, bool, WbxmlReader&) { return false; }

    // What the reader kept, or null when it kept nothing.
    const UnknownData* unknownData() const { return m_unknown.get(); }
    UnknownData& keepUnknown();

private:
    std::unique_ptr<UnknownData> m_unknown;
};

} // namespace DBWallet
