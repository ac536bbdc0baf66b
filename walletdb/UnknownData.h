#pragma once
#include "walletdb/WbxmlNode.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace DBWallet {

// What a WBXML reader met in a node but the node did not take, kept so that a document written
// by a newer version survives a round trip through this one.
class UnknownData {
public:
    // A field no node took: its tag and its bytes as stored.
    struct Field {
        uint8_t tag;
        std::string bytes;
    };

    // An element no node took, kept whole: its tag and flags as read, its fields as unknown
    // fields and its nested elements as further Content nodes.
    class Content : public WbxmlNode {
    public:
        Content(uint8_t tag, bool hasFields, bool hasChildren)
            : m_tag(tag), m_hasFields(hasFields), m_hasChildren(hasChildren)
        {}
        uint8_t tag() const override { return m_tag; }
        bool hasChildElements() const override { return m_hasChildren; }
        bool hasTextFields() const override { return m_hasFields; }

    private:
        uint8_t m_tag;
        bool m_hasFields;
        bool m_hasChildren;
    };

    std::vector<Field> fields;
    std::vector<std::unique_ptr<Content>> elements;
};

} // namespace DBWallet
