#pragma once
#include "sync/locations/SyncLocation.h"
#include "sync/setup/SyncSetupModel.h"

#include <QString>

#include <functional>
#include <memory>
#include <vector>

class SyncSetup;

// Questions about and edits of the set-up's targets. Names and paths compare with the user's
// locale without regard to case, unless a comment says "exactly".
class TargetQuickList {
public:
    explicit TargetQuickList(SyncSetup& parent) : m_parent(parent) {}

    // 0: a copy of t is now held (with a new sync data folder name, which t gets too, and t's
    // onTargetLinksArray is the copy); 1: a held target has t's user-friendly name; 2: a held
    // target of t's kind has t's location. The first hit in list order decides and
    // is given back through `existing`.
    int addTarget(const std::shared_ptr<Target>& t, std::shared_ptr<Target>* existing = nullptr);
    // Removes the held target of t and its links, and their sync data (removeLinkSyncData).
    bool removeTarget(const Target& t);
    // Copies an edited copy's values into its held target: 0, or 1 / 2 as addTarget when another
    // held target has the name, or (of the kind) the location.
    int updateTarget(const Target& t);
    // A target known by its account (Dropbox) exists when a held target has exactly its location or
    // a held target of its kind exactly its account; any other when a held target of its kind has
    // its location.
    bool doesExistTarget(const Target& t) const;
    bool doesTargetAlreadyExistWithUserFriendlyName(const QString& name, const Target* targetToSkip) const;
    // Whether a held folder target other than the skipped one's held target has the location.
    bool doesFolderTargetLocationExistWithPath(const QString& path, const Target* targetToSkip) const;
    // The first of the links' directions for the path; null for an empty path.
    WalletDirection* walletDirectionFromTargetLinks(TargetLinks& links, const QString& walletPath) const;
    // One link per held target: a copy of the target, the wallet's direction there (3 when none),
    // the path; sorted as getAll sorts.
    std::vector<WalletTargetLink> getWalletTargetLinksForWallet(const QString& walletPath) const;
    // The held targets of the kind, by user-friendly name.
    std::vector<std::shared_ptr<Target>> getTargetsOfKind(Sync::SyncLocationKind kind) const;
    // The held targets of the cloud services, by user-friendly name.
    std::vector<std::shared_ptr<Target>> getCloudTargets() const;
    // Whether a held target of the kind with exactly the location syncs a wallet whose file name
    // without extension is exactly the given one's.
    bool isCloudWallet(const QString& walletFileName, Sync::SyncLocationKind kind, const QString& location) const;
    // isCloudWallet for Dropbox and for iCloud Drive.
    bool isCloudWalletSyncingWithDropboxLocation(const QString& walletFileName,
                                                 const QString& dropboxRemoteSyncPath) const;
    bool isWalletSyncingWithiCloudLocation(const QString& walletFileName, const QString& location) const;
    // The name when free, else "name (2)", "name (3)" ...; a null string for an empty name.
    QString getUniqueTargetNameBasedOnName(const QString& name) const;

private:
    std::vector<std::shared_ptr<Target>> heldTargetsWhere(const std::function<bool(const Target&)>& test) const;

    bool isNameTaken(const QString& name) const;

    SyncSetup& m_parent;
};
