#pragma once
#include "sync/locations/CloudDriveCacheMakers.h"
#include "sync/locations/SyncLocation.h"

#include <QHash>
#include <QString>

#include <functional>
#include <memory>

class CloudWalletProtocol;
class Target;

namespace Sync {

// The target classes a stored set-up may name, each with a maker of an empty object and, for the
// kinds that keep a wallet as a cloud wallet, the maker of that cloud wallet. The program builds
// one with every location's classes and hands it to whatever reads a set-up; a table made here
// knows "FolderTarget" only. Filled before it is handed on, then only read (from any thread).
class TargetClassTable {
public:
    using Maker = std::function<std::shared_ptr<Target>()>;
    // The cloud wallet of the wallet at the path kept at a target of the class, over a cache the
    // cloud-drive makers make; null when the target cannot give one.
    using CloudWalletMaker = std::function<std::shared_ptr<CloudWalletProtocol>(
        const Target& target, const QString& walletPath, const CloudDriveCacheMakers& caches)>;

    TargetClassTable();

    // Adds or replaces the class of that name.
    void add(const QString& className, Maker maker, CloudWalletMaker cloudWalletMaker = nullptr);
    // An empty object of the class; null for a class the table does not know.
    std::shared_ptr<Target> make(const QString& className) const;
    // The cloud wallet of a wallet at the target, made by its class's maker; null for a class
    // without one or one the table does not know.
    std::shared_ptr<CloudWalletProtocol> makeCloudWallet(const Target& target, const QString& walletPath,
                                                         const CloudDriveCacheMakers& caches) const;

private:
    struct Entry {
        Maker maker;
        CloudWalletMaker cloudWalletMaker;
    };
    QHash<QString, Entry> m_classes;
};

} // namespace Sync
