/*
 * Answers questions about the held targets and adds, changes and removes them, working directly on
 * the list that the parent SyncSetup owns. A caller's copy finds its way back to the held target
 * through onTargetLinksArray, which addTarget sets. Selections of held targets go through
 * heldTargetsWhere, and walletDirectionFromTargetLinks is the shared search for one wallet's
 * direction. Changes stay in memory: nothing here calls save.
 */
#include "sync/setup/TargetQuickList.h"

#include "sync/driver/SyncDataFolder.h"
#include "sync/locations/Target.h"
#include "sync/setup/SyncSetup.h"

#include <QFileInfo>

#include <algorithm>

namespace {

// The result is only compared with the addresses of held targets, not followed, so a raw pointer
// is enough. A null target, or one whose onTargetLinksArray is unset, gives null, which equals no
// held target, so nothing is skipped.
const Target* heldTargetOf(const Target* target)
{
    if (!target)
        return nullptr;
    const std::shared_ptr<Target> original = target->onTargetLinksArray();
    return original.get();
}

} // namespace

// Sorted as the sync windows list links: class name descending, then name, then wallet path.
void sortLinks(std::vector<WalletTargetLink>& links)
{
    // Stable, so links that agree in all three keys keep the order they came in.
    std::stable_sort(links.begin(), links.end(), [](const WalletTargetLink& a, const WalletTargetLink& b) {
        // A non-zero result decides at once. The sign test is the reverse of the two below: a
        // class named B comes before one named A.
        if (const int byClass = compareNoCase(a.target->className(), b.target->className()))
            return byClass > 0;
        if (const int byName = compareNoCase(a.target->userFriendlyName(), b.target->userFriendlyName()))
            return byName < 0;
        return compareNoCase(a.walletPath, b.walletPath) < 0;
    });
}

int TargetQuickList::addTarget(const std::shared_ptr<Target>& t, std::shared_ptr<Target>* existing)
{
    for (const std::shared_ptr<TargetLinks>& links : m_parent.targetLinksArray()) {
        const std::shared_ptr<Target>& held = links->target;
        int answer = 0;
        // Both tests are made on one held target before the next is looked at, so a location match
        // on the first entry gives 2 even when the second entry has the same name as t.
        if (equalNoCase(held->userFriendlyName(), t->userFriendlyName()))
            answer = 1;
        else if (held->kind() == t->kind() && equalNoCase(held->location(), t->location()))
            answer = 2;
        if (answer) {
            if (existing)
                *existing = held;
            return answer;
        }
    }
    auto links = std::make_shared<TargetLinks>();
    links->target = t->copy();
    // The held target is itself the entry, so it must not point on to another one.
    links->target->setOnTargetLinksArray(nullptr);
    links->target->generateSyncDataFolderName();
    t->setSyncDataFolderName(links->target->syncDataFolderName());
    // Has to come before the push_back, because moving links into the list leaves the local
    // pointer null.
    t->setOnTargetLinksArray(links->target);
    m_parent.targetLinksArray().push_back(std::move(links));
    return 0;
}

bool TargetQuickList::removeTarget(const Target& t)
{
    const std::shared_ptr<TargetLinks> links = m_parent.targetLinksFromTarget(t);
    auto& list = m_parent.targetLinksArray();
    const auto found = std::find(list.begin(), list.end(), links);
    if (!links || found == list.end())
        return false;
    // The sync data is found by folder name and wallet path, and both go with the entry, so this
    // comes before the erase.
    for (const WalletDirection& direction : links->walletDirectionArray)
        Sync::removeLinkSyncData(links->target->syncDataFolderName().toStdWString(),
                                 direction.walletPath.toStdWString());
    list.erase(found);
    return true;
}

int TargetQuickList::updateTarget(const Target& t)
{
    const std::shared_ptr<TargetLinks> links = m_parent.targetLinksFromTarget(t);
    const Target* held = links ? links->target.get() : nullptr;
    // All checks come before the first change, so a refusal leaves the held target as it was. The
    // target's own entry is skipped; otherwise an edit that keeps the name would be refused with
    // 1.
    for (const std::shared_ptr<TargetLinks>& other : m_parent.targetLinksArray()) {
        if (other->target.get() == held)
            continue;
        if (equalNoCase(other->target->userFriendlyName(), t.userFriendlyName()))
            return 1;
        if (other->target->kind() == t.kind() && equalNoCase(other->target->location(), t.location()))
            return 2;
    }
    // A target that is not held has been checked against the whole list, but there is no entry to
    // copy its values into.
    if (!links)
        return 0;
    links->target->updateEditableValuesFrom(t);
    links->target->setName(t.name());
    return 0;
}

bool TargetQuickList::doesExistTarget(const Target& t) const
{
    const bool byAccount = t.isKnownByAccount();
    for (const std::shared_ptr<TargetLinks>& links : m_parent.targetLinksArray()) {
        const Target& held = *links->target;
        if (byAccount) {
            // The location alone is enough here, whatever the kind; the account counts only within
            // the same kind.
            if (held.location() == t.location() || (held.kind() == t.kind() && held.accountId() == t.accountId()))
                return true;
        } else if (held.kind() == t.kind() && equalNoCase(held.location(), t.location()))
            return true;
    }
    return false;
}

bool TargetQuickList::doesTargetAlreadyExistWithUserFriendlyName(const QString& name, const Target* targetToSkip) const
{
    const Target* skip = heldTargetOf(targetToSkip);
    for (const std::shared_ptr<TargetLinks>& links : m_parent.targetLinksArray())
        if (links->target.get() != skip && equalNoCase(links->target->userFriendlyName(), name))
            return true;
    return false;
}

bool TargetQuickList::doesFolderTargetLocationExistWithPath(const QString& path, const Target* targetToSkip) const
{
    const Target* skip = heldTargetOf(targetToSkip);
    return !heldTargetsWhere([skip, &path](const Target& held) {
                return &held != skip && held.isPlainFolder() && equalNoCase(held.location(), path);
            }).empty();
}

// The pointer leads into walletDirectionArray, so adding or removing a direction can make it
// invalid. Use it before doing either.
WalletDirection* TargetQuickList::walletDirectionFromTargetLinks(TargetLinks& links, const QString& walletPath) const
{
    if (walletPath.isEmpty())
        return nullptr;
    for (WalletDirection& direction : links.walletDirectionArray)
        if (equalNoCase(direction.walletPath, walletPath))
            return &direction;
    return nullptr;
}

std::vector<WalletTargetLink> TargetQuickList::getWalletTargetLinksForWallet(const QString& walletPath) const
{
    std::vector<WalletTargetLink> result;
    for (const std::shared_ptr<TargetLinks>& links : m_parent.targetLinksArray()) {
        const WalletDirection* stored = walletDirectionFromTargetLinks(*links, walletPath);
        // The path given back is the caller's, which may differ in case from the stored one.
        result.push_back({links->target->copy(), stored ? stored->direction : 3, walletPath});
    }
    sortLinks(result);
    return result;
}

std::vector<std::shared_ptr<Target>> TargetQuickList::getTargetsOfKind(Sync::SyncLocationKind kind) const
{
    return heldTargetsWhere([kind](const Target& target) { return target.isOfKind(kind); });
}

std::vector<std::shared_ptr<Target>> TargetQuickList::getCloudTargets() const
{
    return heldTargetsWhere([](const Target& target) { return target.isCloud(); });
}

// Gives the held targets themselves, not copies, so a change made through the result changes the
// set-up.
std::vector<std::shared_ptr<Target>>
TargetQuickList::heldTargetsWhere(const std::function<bool(const Target&)>& test) const
{
    std::vector<std::shared_ptr<Target>> result;
    for (const std::shared_ptr<TargetLinks>& links : m_parent.targetLinksArray())
        if (test(*links->target))
            result.push_back(links->target);
    std::stable_sort(result.begin(), result.end(), [](const auto& a, const auto& b) {
        return compareNoCase(a->userFriendlyName(), b->userFriendlyName()) < 0;
    });
    return result;
}

bool TargetQuickList::isCloudWallet(const QString& walletFileName, Sync::SyncLocationKind kind,
                                    const QString& location) const
{
    // Drops a folder part and the last extension only: Home.2.dat and a stored /x/Home.2.dat both
    // become Home.2. Unlike the path searches, the comparison below is case-sensitive.
    const QString name = QFileInfo(walletFileName).completeBaseName();
    for (const std::shared_ptr<TargetLinks>& links : m_parent.targetLinksArray()) {
        if (!links->target->isOfKind(kind) || links->target->location() != location)
            continue;
        for (const WalletDirection& direction : links->walletDirectionArray)
            if (QFileInfo(lastPathComponent(direction.walletPath)).completeBaseName() == name)
                return true;
    }
    return false;
}

bool TargetQuickList::isCloudWalletSyncingWithDropboxLocation(const QString& walletFileName,
                                                              const QString& dropboxRemoteSyncPath) const
{
    return isCloudWallet(walletFileName, Sync::kLocationDropbox, dropboxRemoteSyncPath);
}

bool TargetQuickList::isWalletSyncingWithiCloudLocation(const QString& walletFileName, const QString& location) const
{
    return isCloudWallet(walletFileName, Sync::kLocationICloud, location);
}

bool TargetQuickList::isNameTaken(const QString& name) const
{
    for (const std::shared_ptr<TargetLinks>& links : m_parent.targetLinksArray())
        if (equalNoCase(links->target->userFriendlyName(), name))
            return true;
    return false;
}

QString TargetQuickList::getUniqueTargetNameBasedOnName(const QString& name) const
{
    if (name.isEmpty())
        return QString();
    if (!isNameTaken(name))
        return name;
    // With Home and home (2) held, asking for Home tries Home (2), finds it taken without regard
    // to case, and returns Home (3).
    for (int number = 2;; ++number) {
        const QString candidate = QStringLiteral("%1 (%2)").arg(name).arg(number);
        if (!isNameTaken(candidate))
            return candidate;
    }
}
