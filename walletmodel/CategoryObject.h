#pragma once
#include "walletmodel/CardTemplate.h"
#include "walletmodel/WalletObject.h"

#include <functional>
#include <optional>

// A category of the wallet's tree; the root category (identifier 0) is the tree's invisible top.
// Its children stay sorted (categories first, then by name). Changes of the child list are
// announced for CategoryKeys::Children, or, for the root, for WalletFileKeys::Categories on the
// facade: each insertion, removal or move once, before the list changes and after, with its rows;
// a move to another category is announced by the category it leaves.
class CategoryObject : public WalletObject {
public:
    CategoryObject(QString name, uint64_t objectid, WalletDatabaseFile* wallet);
    ~CategoryObject() override;

    QString kind() const override { return QStringLiteral("category"); }
    // Subcategories and cards, in the order shown; empty until filled.
    WalletObjectList* children() override { return &m_children; }
    // Frees the old children (they lose their parent) and takes the new ones.
    void setChildren(const WalletObjectList& children);
    void freeChildren();

    // Writes the new name; undoable ("Rename Category"). A failed write is reported and the
    // stored name kept.
    void setName(const QString& name) override;
    // Read from the wallet on first use.
    std::optional<WalletIcon> icon() override;
    void setIcon(const std::optional<WalletIcon>& icon) override;
    std::optional<CardTemplate> defaultTemplate();
    void setDefaultTemplate(const CardTemplate& cardTemplate);

    bool isAncestorOf(const WalletObject& object) override;
    WalletObject* parentOf(const WalletObject& object) override;
    // Depth first: the category whose direct child has the identifier.
    WalletObject* parentOfObjectWithID(uint64_t objectid) override;
    // A direct child.
    std::shared_ptr<WalletObject> childWithID(uint64_t objectid) const;
    // Nested categories and cards (shortcuts count as cards) at every level below.
    [[nodiscard]] uint32_t categoryCount() const;
    [[nodiscard]] uint32_t cardCount() const;
    QString suggestedNameForNewCardWithRoot(const QString& root);

    // Inserts the child at its sorted place and announces the insertion.
    bool addExistingChild(const std::shared_ptr<WalletObject>& child) override;
    // The child found by identity; false when it is not a child.
    bool removeChildObject(const WalletObject& child) override;
    // Moves the child (found by identity) to its sorted place in the new parent, which may be this
    // category, announced as one move; false when it is not a child.
    bool moveChildObject(const WalletObject& child, CategoryObject& newParent);
    // Moves a renamed child to its sorted place.
    void didRenameChild(WalletObject& child) override;
    void fixDateValues() override;

protected:
    bool announcesKey(const std::string& key) const override;

private:
    // The object that announces changes of the children: this category, or the facade for the root.
    KeyValueObservable* childListOwner();
    const char* childListKey() const;
    // Sorts the list and answers the child's row in it.
    static qsizetype sortedRowOf(const std::shared_ptr<WalletObject>& child, WalletObjectList& children);
    // Registers an undo step that runs on the category with this identifier.
    void registerUndo(const char* action, std::function<void(CategoryObject&)> step);

    WalletObjectList m_children;
    std::optional<WalletIcon> m_icon;
    std::optional<CardTemplate> m_defaultTemplate;
};
