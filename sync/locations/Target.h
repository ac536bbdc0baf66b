#pragma once
#include "sync/locations/SyncLocation.h"

#include <QDataStream>
#include <QString>

#include <memory>

namespace Sync {
class TargetClassTable;
}

// A place wallets sync with, as the set-up, the sync windows and the run's links hold it: it owns
// the sync location the run drives and names the folder of the place's sync data. Targets are held
// through std::shared_ptr; a stored target is read back as its own class through the table of
// classes it is decoded with (TargetClassTable.h).
class Target : public std::enable_shared_from_this<Target> {
public:
    Target(const Target&) = delete;
    Target& operator=(const Target&) = delete;
    virtual ~Target();

    QString location() const;
    void setLocation(const QString& location);
    QString name() const;
    void setName(const QString& name);
    // The name, or the location when the name is empty.
    QString userFriendlyName() const;

    // The class's name ("FolderTarget", ...), as the stored set-up keeps it.
    virtual QString className() const = 0;
    // The kind of place: what the set-up and the windows ask before treating a target as a folder,
    // a phone or a cloud service. The same as its sync location's kind.
    virtual Sync::SyncLocationKind kind() const = 0;
    // The class name with every "Target" removed ("FolderTarget" gives "Folder"), unless the
    // class names its service otherwise.
    virtual QString serviceName() const;
    virtual bool isCloud() const { return false; }
    // What every target of the kind is (LocationKindFacts.h): a folder chosen by its path, a phone
    // or tablet, an account found by its id as well as its location.
    bool isPlainFolder() const;
    bool isPhone() const;
    bool isKnownByAccount() const;
    // For the questions that name the kind they look for (the targets of a kind, a kind's own window).
    bool isOfKind(Sync::SyncLocationKind kind) const { return this->kind() == kind; }

    Sync::SyncLocation* syncLocation() const { return m_syncLocation.get(); }

    // What the set-up asks of a kind of target; the services' targets override what applies to them.
    // The account a cloud target is set up for (compared exactly); empty for kinds without one.
    virtual QString accountId() const { return QString(); }
    // Whether a wallet file of that name can sync with this kind (a phone refuses some names).
    virtual bool acceptsWalletFileName(const QString&) const { return true; }
    // Takes the kind's own editable values (not the name) from an edited copy.
    virtual void updateEditableValuesFrom(const Target&) {}
    // Whether a sync found that the account no longer authorizes Kestrin (kinds with accounts).
    virtual bool authorizationRevoked() const { return false; }
    // Called before the user removes the target from the set-up: a kind whose account credentials
    // are kept outside the set-up deletes them.
    virtual void unlinkStoredAccount() {}
    // Whether the target was read in a form to be stored again at once (a secret an older version
    // kept in clear).
    virtual bool needsStoringAgain() const { return false; }

    // For a copy: the target it was copied from (the one the set-up holds); not owned.
    std::shared_ptr<Target> onTargetLinksArray() const { return m_onTargetLinksArray.lock(); }
    void setOnTargetLinksArray(const std::shared_ptr<Target>& target) { m_onTargetLinksArray = target; }

    const QString& syncDataFolderName() const { return m_syncDataFolderName; }
    void setSyncDataFolderName(const QString& name) { m_syncDataFolderName = name; }
    // The service name, "-" and a new unique id as 16 lower-case hexadecimal digits, unless the
    // class derives it otherwise.
    virtual void generateSyncDataFolderName();

    // A target of the same class over a copy of the sync location, with the same sync data folder
    // name, whose onTargetLinksArray is this target (when a shared_ptr holds it).
    virtual std::shared_ptr<Target> copy() const;

    // The class name, then the values by position: location, name, sync data folder name, then the
    // subclass's own. onTargetLinksArray is not stored.
    void encode(QDataStream& out) const;
    // A target as encode wrote it, made by the table's maker of its class; null for a class the
    // table does not know or a stream that ends or fails early.
    static std::shared_ptr<Target> decode(QDataStream& in, const Sync::TargetClassTable& classes);

protected:
    // A target over the location; decoding makes one without a location and calls
    // allocSyncLocation.
    explicit Target(std::unique_ptr<Sync::SyncLocation> syncLocation = nullptr);

    // An empty object of the same class.
    virtual std::shared_ptr<Target> makeEmpty() const = 0;
    // Makes the class's empty sync location when it has none.
    virtual void allocSyncLocation() {}
    // The location as the set-up stores it.
    virtual QString storedLocation() const { return location(); }
    // The values after the three of the base class; subclasses call the base first.
    virtual void encodeValues(QDataStream& out) const;
    virtual void decodeValues(QDataStream& in);

    std::unique_ptr<Sync::SyncLocation> m_syncLocation;

private:
    std::weak_ptr<Target> m_onTargetLinksArray;
    QString m_syncDataFolderName;
};
