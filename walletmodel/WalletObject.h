#pragma once
#include "base/qt/KeyValueObservable.h"
#include "walletmodel/IconListProvider.h"
#include "walletmodel/WalletIcon.h"

#include <QList>
#include <QString>

#include <cstdint>
#include <memory>
#include <optional>
#include <set>

class CardField;
class ErrorObject;
class ModelHost;
class WalletDatabaseFile;
class WalletObject;

using WalletObjectList = QList<std::shared_ptr<WalletObject>>;
using CardFieldList = QList<std::shared_ptr<CardField>>;

// The base of the objects of a wallet's tree, categories and cards: a name, the identifier of
// the record in the wallet, the facade (not owned) and the category that lists the object (not
// owned). Everything else is read through the facade by the subclasses; the base answers none.
class WalletObject : public KeyValueObservable, public std::enable_shared_from_this<WalletObject> {
public:
    WalletObject() = default;
    WalletObject(QString name, uint64_t objectid, WalletDatabaseFile* wallet);

    virtual QString name();
    // Stores the name and tells the parent, which keeps its children in order.
    virtual void setName(const QString& name);
    bool isCard() const { return m_isCard; }
    uint64_t objectid() const { return m_objectid; }
    WalletObject* parent() const { return m_parent; }
    void setParent(WalletObject* parent);
    WalletDatabaseFile* walletFile() const { return m_wallet; }

    // The same wallet item: the same identifier.
    bool isEqual(const WalletObject& other) const { return m_objectid == other.m_objectid; }
    virtual QString kind() const { return QString(""); }
    virtual QString typeLabel() { return QStringLiteral("Category"); }

    // None in the base: a category has children, a card fields and notes.
    virtual WalletObjectList* children() { return nullptr; }
    virtual CardFieldList* fieldList() { return nullptr; }
    virtual QString notes() { return QString(); }
    virtual std::optional<WalletIcon> icon() { return std::nullopt; }
    virtual void setIcon(const std::optional<WalletIcon>& icon);
    virtual void didRenameChild(WalletObject& child);
    virtual void fixDateValues() {}
    virtual bool isAncestorOf(const WalletObject& object);
    virtual WalletObject* parentOf(const WalletObject& object);
    virtual WalletObject* parentOfObjectWithID(uint64_t objectid);
    virtual bool addExistingChild(const std::shared_ptr<WalletObject>& child);
    virtual bool removeChildObject(const WalletObject& child);

    // The icon's place in the icon list; -1 when it is not there.
    int iconIndex(IconListProvider& icons);
    // Gives the object the icon at that place of the icon list; nothing outside it.
    void setIconIndex(IconListProvider& icons, int index);
    // The set of iconIndex (empty when that is -1); setting takes the set's first index, and an
    // empty set changes nothing.
    std::set<int> iconIndexSet(IconListProvider& icons);
    void setIconIndexSet(IconListProvider& icons, const std::set<int>& indexes);

    bool isInWallet(const WalletDatabaseFile* wallet) const { return m_wallet == wallet; }
    void reportErrorToDelegate(const ErrorObject& error, const void* sender) const;

    // Categories before cards, then by name without regard to case (A-Z folded only).
    static void sortWalletObjects(WalletObjectList& objects);

protected:
    std::set<std::string> keyPathsForValuesAffectingValueForKey(const std::string& key) const override;
    bool announcesKey(const std::string& key) const override;
    // The application that shows the wallet; none without a wallet or host.
    ModelHost* modelHost() const;
    // Asks the host to select this object.
    void selectInDocument() const;
    void setIsCard(bool isCard) { m_isCard = isCard; }
    // Keeps a name read from the wallet, without announcing a change.
    void storeName(const QString& name) { m_name = name; }

private:
    QString m_name;
    bool m_isCard = false;
    uint64_t m_objectid = 0;
    WalletDatabaseFile* m_wallet = nullptr;
    WalletObject* m_parent = nullptr;
};
