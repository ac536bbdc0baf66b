#pragma once
#include "walletdb/CategoryList.h"
#include "walletdb/WbxmlNode.h"

#include <cstdint>
#include <string>

namespace DBWallet {

// One category of a wallet's tree: its id, name, icon, default card type or template, and its
// child categories. In the category document it is an element of tag 7 whose fields are
// written in the order id, custom icon name, name, icon, the constant 8, default card type and
// template name, followed by its child list.
class Category : public WbxmlNode {
public:
    static constexpr uint8_t TAG = 7;
    // Field tags.
    static constexpr uint8_t FIELD_NAME = 5;
    static constexpr uint8_t FIELD_ID = 6;
    static constexpr uint8_t FIELD_ICON = 7;
    static constexpr uint8_t FIELD_CONSTANT = 8;
    static constexpr uint8_t FIELD_DEFAULT_CARD_TYPE = 9;
    static constexpr uint8_t FIELD_CUSTOM_ICON_NAME = 10;
    static constexpr uint8_t FIELD_TEMPLATE_NAME = 29;

    Category();
    // A deep copy: every field (parent and owner list included) and a copy of each child,
    // appended under the new node. What a reader kept of unknown content is copied too.
    Category(const Category& other);
    // Every field but the children, which stay as they are.
    Category& operator=(const Category& other);
    // Every field but the children and the place in the tree (parent and owner list).
    void assignValues(const Category& other);
    ~Category() override;

    uint64_t getId() const { return m_id; }
    void setId(uint64_t id) { m_id = id; }
    uint16_t getIdCompanion() const { return m_idCompanion; }
    void setIdCompanion(uint16_t word) { m_idCompanion = word; }
    const std::wstring& getName() const { return m_name; }
    void setName(const wchar_t* name) { m_name = name ? name : L""; }
    int16_t getIconNumber() const { return m_iconNumber; }
    void setIconNumber(int16_t icon) { m_iconNumber = icon; }
    bool getFlag() const { return m_flag; }
    void setFlag(bool flag) { m_flag = flag; }
    int16_t getDefaultCardType() const { return m_defaultCardType; }
    void setDefaultCardType(int16_t type) { m_defaultCardType = type; }
    const std::wstring& getDefaultTemplateName() const { return m_templateName; }
    void setDefaultTemplateName(const wchar_t* name) { m_templateName = name ? name : L""; }
    // Null when there is none.
    const wchar_t* getCustomIconName() const { return m_customIconName.empty() ? nullptr : m_customIconName.c_str(); }
    void setCustomIconName(const wchar_t* name) { m_customIconName = name ? name : L""; }

    CategoryList& getChildList() { return m_children; }
    const CategoryList& getChildList() const { return m_children; }
    CategoryList& getChildCategories() { return m_children; }
    void addChild(Category* child) { m_children.append(child); }
    // This category or one below it has the id.
    bool containsId(uint64_t id) const;
    // The category holding this one (none at the top level), and the list that holds it.
    Category* getParent() const { return m_parent; }
    CategoryList* getOwnerList() const { return m_ownerList; }

    uint8_t tag() const override { return TAG; }
    bool hasChildElements() const override { return m_children.count() > 0; }
    bool hasTextFields() const override { return true; }
    void writeFields(WbxmlWriter& writer) override;
    void writeChildren(WbxmlWriter& writer) override;
    bool setField(uint8_t tag, TextBuffer& value) override;
    bool createChild(uint8_t tag, bool hasFields, bool hasChildren, WbxmlReader& reader) override;

private:
    friend class CategoryList;
    // The flag a copy gets: set when the source or any category above it has it.
    static bool inheritedFlag(const Category& source);

    std::wstring m_name;
    int16_t m_iconNumber = 1;
    bool m_flag = true;
    int16_t m_defaultCardType = 0;
    std::wstring m_templateName;
    std::wstring m_customIconName;
    CategoryList m_children{this};
    uint64_t m_id = ~uint64_t(0);
    uint16_t m_idCompanion = 0xFFFF;
    Category* m_parent = nullptr;
    CategoryList* m_ownerList = nullptr;
};

} // namespace DBWallet
