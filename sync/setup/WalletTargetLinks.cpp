/*
 * Links wallets to held targets and answers questions about those links, reading and changing the
 * entries that the parent SyncSetup owns. createTargetLinkFromTarget finds or adds the target
 * through TargetQuickList and then hands over to setDirection, where links are stored, re-pointed
 * and removed. setDirection looks up the target's entry, so the target must be held before it is
 * called.
 */
#include "sync/setup/WalletTargetLinks.h"

#include "sync/driver/SyncDataFolder.h"
#include "sync/locations/Target.h"
#include "sync/setup/SyncSetup.h"
#include "sync/setup/SyncSetupError.h"

#include <algorithm>

std::vector<WalletTargetLink> WalletTargetLinks::getAll() const
{
    std::vector<WalletTargetLink> all;
    for (const std::shared_ptr<TargetLinks>& links : m_parent.targetLinksArray())
        for (const WalletDirection& direction : links->walletDirectionArray)
            all.push_back({links->target, direction.direction, direction.walletPath});
    sortLinks(all);
    return all;
}

bool WalletTargetLinks::isWalletSyncingWithAnyTargets(const QString& walletPath) const
{
    const std::vector<WalletTargetLink> all = getAll();
    return std::any_of(all.begin(), all.end(), [&walletPath](const WalletTargetLink& link) {
        return equalNoCase(link.walletPath, walletPath);
    });
}

bool WalletTargetLinks::doAnyWalletsSyncWithTarget(const Target& t, const QString& walletPathToSkip) const
{
    const std::shared_ptr<TargetLinks> links = m_parent.targetLinksFromTarget(t);
    if (!links)
        return false;
    // An entry whose only wallet is the skipped one gives false, as does an entry without wallets.
    for (const WalletDirection& direction : links->walletDirectionArray)
        if (walletPathToSkip.isEmpty() || !equalNoCase(direction.walletPath, walletPathToSkip))
            return true;
    return false;
}

bool WalletTargetLinks::isWalletPathValidForTarget(const Target& t, const QString& walletPath) const
{
    return !walletPath.isEmpty() && t.acceptsWalletFileName(lastPathComponent(walletPath));
}

WalletTargetLink WalletTargetLinks::createTargetLinkFromTarget(const std::shared_ptr<Target>& t,
                                                               const QString& walletPath,
                                                               WalletPathChangeDelegate* delegate, ErrorObject* error)
{
    // The error object is optional; the link returned with its null target is what tells of the
    // failure.
    const auto fail = [&](int code) {
        if (error)
            *error = ErrorObject(SyncSetupError::errorDomain, code);
        return WalletTargetLink();
    };
    if (!t || walletPath.isEmpty())
        return fail(SyncSetupError::kNullArgument);
    // Tested before addTarget, so a wallet name the target does not accept leaves the list
    // unchanged.
    if (!isWalletPathValidForTarget(*t, walletPath))
        return fail(SyncSetupError::kWalletNameNotSupported);
    std::shared_ptr<Target> existing;
    // Both answers, same name or same location, lead to joining that held target: setDirection
    // then finds its entry through t.
    if (m_parent.targetQuickList().addTarget(t, &existing) != 0)
        t->setOnTargetLinksArray(existing);
    WalletTargetLink link{t, 0, walletPath};
    // A newly added entry has no wallets yet, so a clash with another path can arise only when an
    // existing target was joined.
    if (const int code = setDirection(0, &link, delegate))
        return fail(code);
    return link;
}

int WalletTargetLinks::setDirection(int32_t direction, WalletTargetLink* link, WalletPathChangeDelegate* delegate,
                                    bool keepSyncData)
{
    if (!link || !link->target)
        return SyncSetupError::kNullArgument;
    if (!isWalletPathValidForTarget(*link->target, link->walletPath))
        return SyncSetupError::kWalletNameNotSupported;
    const std::shared_ptr<TargetLinks> links = m_parent.targetLinksFromTarget(*link->target);
    if (!links)
        return SyncSetupError::kInvalidArgument;

    if (direction != 3) {
        const QString fileName = lastPathComponent(link->walletPath);
        for (WalletDirection& other : links->walletDirectionArray) {
            // The same wallet is no clash, and neither is another file name. With /a/Home.dat
            // stored, linking /b/Home.dat gets past this test and the delegate is asked.
            if (equalNoCase(other.walletPath, link->walletPath) || lastPathComponent(other.walletPath) != fileName)
                continue;
            if (!delegate || !delegate->changeTargetLinkWalletPath(links->target, other.walletPath, link->walletPath))
                return SyncSetupError::kNameWithOtherPathExists;
            // The entry now has the link's path, so the search below finds it and changes its
            // direction instead of adding a second entry.
            other.walletPath = link->walletPath;
            break;
        }
    }

    WalletDirection* stored = m_parent.targetQuickList().walletDirectionFromTargetLinks(*links, link->walletPath);
    if (direction == 3) {
        if (stored) {
            // Uses the stored spelling of the path, and runs before the erase, after which stored
            // must not be used.
            if (!keepSyncData)
                Sync::removeLinkSyncData(links->target->syncDataFolderName().toStdWString(),
                                         stored->walletPath.toStdWString());
            // stored points into the vector, so its distance from data() is the index to erase.
            links->walletDirectionArray.erase(links->walletDirectionArray.begin() +
                                              (stored - links->walletDirectionArray.data()));
        }
    } else if (stored)
        stored->direction = direction;
    else
        links->walletDirectionArray.push_back({direction, link->walletPath});
    // Reached only on success, so a refused call leaves the link's direction as it was. Removing a
    // link that is not stored also counts as success.
    link->direction = direction;
    return SyncSetupError::kSuccess;
}
