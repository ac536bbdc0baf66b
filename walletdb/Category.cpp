/*
 * Copies categories and converts them to and from WBXML fields. Writing puts out the category's
 * own fields and then its child list; reading takes fields through setField and the child list
 * through createChild, both answering false for a tag they do not handle. Text passes through the
 * category encoding in both directions, and a copy takes over the flag in effect at its source,
 * including one set on an ancestor.
 */
#include "walletdb/Category.h"

#include "walletdb/CategoryText.h"
#include "walletdb/TextBuffer.h"
#include "walletdb/UnknownData.h"
#include "walletdb/WbxmlReader.h"
#include "walletdb/WbxmlWriter.h"

#include <memory>

namespace DBWallet {

namespace {

// What a reader kept of a node, copied whole into another node.
void copyUnknownContent(const WbxmlNode& from, WbxmlNode& to)
{
    const UnknownData* unknown = from.unknownData();
    if (!unknown)
        return;
    UnknownData& copy = to.keepUnknown();
    copy.fields = unknown->fields;
    for (const auto& element : unknown->elements) {
        // Elements are owned by their node, so each is rebuilt and filled recursively; the copy
        // shares none with the source.
        auto content = std::make_unique<UnknownData::Content>(element->tag(), element->hasTextFields(),
                                                              element->hasChildElements());
        copyUnknownContent(*element, *content);
        copy.elements.push_back(std::move(content));
    }
}

void writeHex16(WbxmlWriter& writer, uint8_t tag, int16_t value)
{
    TextBuffer text;
    // The sign is extended to 32 bits, so -1 is passed as 0xFFFFFFFF; readHex16 cuts it to the low
    // 16 bits and gets -1 back.
    text.appendHex32(uint32_t(int32_t(value)));
    writer.writeField(tag, text);
}

int16_t readHex16(TextBuffer& value)
{
    uint32_t number = 0;
    value.readHex32(number);
    return int16_t(uint16_t(number));
}

} // namespace

Category::Category() = default;

Category::Category(const Category& other)
    : WbxmlNode(), m_name(other.m_name), m_iconNumber(other.m_iconNumber), m_flag(inheritedFlag(other)),
      m_defaultCardType(other.m_defaultCardType), m_templateName(other.m_templateName),
      m_customIconName(other.m_customIconName), m_id(other.m_id), m_idCompanion(other.m_idCompanion),
      m_parent(other.m_parent), m_ownerList(other.m_ownerList)
{
    copyUnknownContent(other, *this);
    copyUnknownContent(other.m_children, m_children);
    // The copy is deep. Each child's flag is worked out along the source's parents, so a flag set
    // on any ancestor there is set in the child's copy too.
    for (const Category* child : other.m_children)
        m_children.append(new Category(*child));
}

// Assignment takes the values and the place in the tree, but the target keeps its own children and
// unknown content.
Category& Category::operator=(const Category& other)
{
    assignValues(other);
    m_parent = other.m_parent;
    m_ownerList = other.m_ownerList;
    return *this;
}

void Category::assignValues(const Category& other)
{
    if (this == &other)
        return;
    m_id = other.m_id;
    m_idCompanion = other.m_idCompanion;
    m_name = other.m_name;
    m_iconNumber = other.m_iconNumber;
    // The flag is resolved through the other category's parents, not through those of this one.
    m_flag = inheritedFlag(other);
    m_customIconName = other.m_customIconName;
    m_defaultCardType = other.m_defaultCardType;
    m_templateName = other.m_templateName;
}

Category::~Category() = default;

bool Category::inheritedFlag(const Category& source)
{
    // The walk starts at the category itself and goes up: with the flag set only on the
    // grandparent, the third step answers true.
    for (const Category* category = &source; category; category = category->m_parent)
        if (category->m_flag)
            return true;
    return false;
}

bool Category::containsId(uint64_t id) const
{
    // A category counts as containing its own id; after that the whole subtree is searched depth
    // first.
    if (m_id == id)
        return true;
    for (const Category* child : m_children)
        if (child->containsId(id))
            return true;
    return false;
}

void Category::writeFields(WbxmlWriter& writer)
{
    TextBuffer id;
    id.appendHex64(m_id);
    writer.writeField(FIELD_ID, id);
    // Empty texts are left out, while the id, icon, constant and card type are written every time.
    if (!m_customIconName.empty())
        writer.writeField(FIELD_CUSTOM_ICON_NAME, encodeCategoryText(m_customIconName).c_str());
    if (!m_name.empty())
        writer.writeField(FIELD_NAME, encodeCategoryText(m_name).c_str());
    writeHex16(writer, FIELD_ICON, m_iconNumber);
    writer.writeField(FIELD_CONSTANT, L"1");
    writeHex16(writer, FIELD_DEFAULT_CARD_TYPE, m_defaultCardType);
    if (!m_templateName.empty())
        writer.writeField(FIELD_TEMPLATE_NAME, encodeCategoryText(m_templateName).c_str());
}

void Category::writeChildren(WbxmlWriter& writer)
{
    // An empty list writes no element at all, even if it holds unknown content.
    if (m_children.count() > 0)
        writer.writeNode(m_children);
}

bool Category::setField(uint8_t tag, TextBuffer& value)
{
    switch (tag) {
    case FIELD_NAME: m_name = decodeCategoryText(value.wideText()); return true;
    case FIELD_ID: value.readHex64(m_id); return true;
    case FIELD_ICON: m_iconNumber = readHex16(value); return true;
    // The value is the same for every category, so it is accepted and dropped; answering true
    // marks the tag as known.
    case FIELD_CONSTANT: return true;
    case FIELD_DEFAULT_CARD_TYPE: m_defaultCardType = readHex16(value); return true;
    case FIELD_CUSTOM_ICON_NAME: m_customIconName = decodeCategoryText(value.wideText()); return true;
    case FIELD_TEMPLATE_NAME: m_templateName = decodeCategoryText(value.wideText()); return true;
    default: return false;
    }
}

bool Category::createChild(uint8_t tag, bool hasFields, bool hasChildren, WbxmlReader& reader)
{
    if (tag != CategoryList::TAG)
        return false;
    // The list is a member of the category, so its content is read straight into it and no new
    // node is made.
    reader.readContent(m_children, hasFields, hasChildren);
    return true;
}

} // namespace DBWallet
