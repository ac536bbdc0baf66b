#pragma once
#include <string>

namespace Sync {

class Log;
struct SyncLinkInfo;

// The folder of one target's sync data (its ".lastsync" copies and the backups of its links): the
// sync folder of the base ("Tandrel" in the data folder) / the target's sync data folder name,
// made with its parents when missing. Empty when the sync folder cannot be had.
std::wstring makeSyncDataFolder(const std::wstring& syncDataFolderName);

// The link's ".lastsync" copy: its sync data folder / the wallet's file name + ".lastsync" (the
// name shortened where the copy's identity record, "<copy>.identity", would not fit); empty when the
// folder cannot be had.
std::wstring lastSyncPathFor(const SyncLinkInfo& record, const std::wstring& walletPath);

// A removed link, or a link of a removed location, leaves nothing that a later set-up of the same
// place and wallet would take for its last sync: its last-sync copy, the copy's record and its
// earlier base go. The wallets' backups stay; the folder goes when nothing is left in it. Nothing is
// made: no folder, no sync folder.
void removeLinkSyncData(const std::wstring& syncDataFolderName, const std::wstring& walletPath);

// The number of wallet backups a sync data folder keeps before a pair sync adds its own.
constexpr size_t kBackupsKept = 15;

// Deletes the oldest backups (regular files named "*.backup", in the order they were made:
// BackupNames) until kBackupsKept remain. A read-only backup is made writable
// first; a backup that cannot be deleted is logged (message 66) and passed over.
void pruneBackups(const std::wstring& folder, Log& log);

} // namespace Sync
