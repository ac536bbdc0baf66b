/*
 * Turns a class name back into objects: an empty target to decode into, or the cloud wallet of an
 * existing target, found by its className().
 */
#include "sync/locations/TargetClassTable.h"

#include "sync/locations/FolderTarget.h"

namespace Sync {

TargetClassTable::TargetClassTable()
{
    add(QStringLiteral("FolderTarget"), [] { return std::shared_ptr<Target>(std::make_shared<FolderTarget>()); });
}

void TargetClassTable::add(const QString& className, Maker maker, CloudWalletMaker cloudWalletMaker)
{
    m_classes.insert(className, Entry{std::move(maker), std::move(cloudWalletMaker)});
}

std::shared_ptr<Target> TargetClassTable::make(const QString& className) const
{
    // An unknown name gives a default Entry whose empty maker tests false, so the answer is null
    // and the table stays unchanged.
    const Maker maker = m_classes.value(className).maker;
    return maker ? maker() : nullptr;
}

std::shared_ptr<CloudWalletProtocol> TargetClassTable::makeCloudWallet(const Target& target, const QString& walletPath,
                                                                       const CloudDriveCacheMakers& caches) const
{
    const CloudWalletMaker maker = m_classes.value(target.className()).cloudWalletMaker;
    return maker ? maker(target, walletPath, caches) : nullptr;
}

} // namespace Sync
