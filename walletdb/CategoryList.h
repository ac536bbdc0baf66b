#pragma once
#include "walletdb/VelmoList.h"
#include "walletdb/WbxmlNode.h"
#include "walletdb/WbxmlReader.h"

#include <cstdint>

namespace DBWallet {

class Category;

// An owning list of categories: the top level of a wallet's tree, or the children of one
// category (its owner). In the category document it is an element of tag 6 holding one element
// of tag 7 per category.
class CategoryList : public velmo::list<Category*>, public WbxmlNode {
public:
    static constexpr uint8_t TAG = 6;
    // Categories nest at most this deep (a top-level category is at level 1): each level is a
    // category element and the list of its children, and a document can be read no deeper.
    static constexpr int kMaxNesting = WbxmlReader::kMaxDepth / 2;

    explicit CategoryList(Category* owner = nullptr) : m_owner(owner) {}
    // Deletes every category of the list, and through their children the whole subtree.
    ~CategoryList() override;

    // Takes the category over: its parent becomes the list's owner, its owner list this list.
    void append(Category* category);
    // Takes the category out of the list without deleting it; false when it is not in the list.
    bool unlink(Category* category);
    Category* owner() const { return m_owner; }

    uint8_t tag() const override { return TAG; }
    bool hasChildElements() const override { return count() > 0; }
    void writeChildren(WbxmlWriter& writer) override;
    bool createChild(uint8_t tag, bool hasFields, bool hasChildren, WbxmlReader& reader) override;

private:
    Category* m_owner;
};

} // namespace DBWallet
