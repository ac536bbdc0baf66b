#pragma once
#include <cstdint>
#include <ctime>
#include <optional>
#include <string>
#include <vector>

namespace Sync {

// The names of a sync data folder's wallet backups and the order they were made in:
// "n<number>-<yymmdd-HHMMSS>-<wallet file>[.remote].backup". The number is one more than the
// largest in the folder, so the order of the numbers is the order the backups were made in whatever
// the clock did (set back, or the hour after summer time ends); the local time is for people.
// Names an older version gave ("yymmdd-HHMMSS-NNN-…", no number) come before every numbered one,
// in the order of their names. The letter in front keeps a plain sort of the names in that order
// too.

// The number of a numbered backup name; nothing for any other name.
std::optional<uint64_t> backupNumberOf(const std::string& name);
// One more than the largest number among the names (1 when none is numbered).
uint64_t nextBackupNumber(const std::vector<std::string>& names);
// The name of a backup made now.
std::wstring backupName(uint64_t number, const std::tm& localTime, const std::wstring& fileName, bool markRemote);
// Oldest first.
void sortOldestFirst(std::vector<std::string>& names);
// The names of the folder's regular files that end in ".backup"; empty when it cannot be read.
std::vector<std::string> backupNamesIn(const std::wstring& folder);

} // namespace Sync
