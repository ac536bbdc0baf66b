/*
 * Builds, parses and orders backup names, and keeps no state between calls. A new backup's number
 * comes from a listing of the folder, so that listing must be current when the name is built.
 * Numbering and sorting read names through the same parser: a name it rejects counts as unnumbered
 * in both.
 */
#include "sync/views/BackupNames.h"

#include "base/FittedFileName.h"
#include "base/UnicodeConversions.h"
#include "sync/log/SyncQaLog.h"

#include <algorithm>
#include <cwchar>
#include <filesystem>
#include <system_error>
#include <tuple>

namespace Sync {

namespace {

constexpr char kNumberMark = 'n';
// A least width, not a limit: 42 becomes 0000000042, and a longer number keeps all its digits.
constexpr int kNumberDigits = 10;
// More digits than a 64-bit number holds are no number of ours.
constexpr size_t kMostDigits = 19;

bool endsWith(const std::string& text, const std::string& end)
{
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

} // namespace

std::optional<uint64_t> backupNumberOf(const std::string& name)
{
    if (name.empty() || name[0] != kNumberMark)
        return std::nullopt;
    const size_t dash = name.find('-');
    // A dash at index 2 is the earliest that leaves a digit, as in "n7-". Nineteen digits stay
    // below 2^64, so the sum below cannot overflow.
    if (dash == std::string::npos || dash < 2 || dash - 1 > kMostDigits)
        return std::nullopt;
    uint64_t number = 0;
    for (size_t i = 1; i < dash; ++i) {
        if (name[i] < '0' || name[i] > '9')
            return std::nullopt;
        number = number * 10 + static_cast<uint64_t>(name[i] - '0');
    }
    return number;
}

uint64_t nextBackupNumber(const std::vector<std::string>& names)
{
    uint64_t largest = 0;
    // Unnumbered names count as 0: numbers 3 and 7 beside an old name give 8.
    for (const std::string& name : names)
        largest = std::max(largest, backupNumberOf(name).value_or(0));
    return largest + 1;
}

std::wstring backupName(uint64_t number, const std::tm& localTime, const std::wstring& fileName, bool markRemote)
{
    wchar_t prefix[32];
    std::swprintf(prefix, 32, L"%c%0*llu-", kNumberMark, kNumberDigits, static_cast<unsigned long long>(number));
    wchar_t stamp[50];
    // On 0 the buffer's contents are unspecified, so it is emptied: the name then lacks the time,
    // and its number still orders it.
    if (std::wcsftime(stamp, 50, L"%y%m%d-%H%M%S-", &localTime) == 0)
        stamp[0] = 0;
    const std::wstring suffix = std::wstring(markRemote ? L".remote" : L"") + SyncQaLog::backupExtension;
    // The number, the stamp and the suffix must fit beside a wallet's name of any length.
    return prefix + std::wstring(stamp) + fittedFileNameBase(fileName, prefix + std::wstring(stamp) + suffix) + suffix;
}

void sortOldestFirst(std::vector<std::string>& names)
{
    // False sorts before true, which puts unnumbered names first; the name itself decides between
    // equal numbers.
    const auto order = [](const std::string& name) {
        const std::optional<uint64_t> number = backupNumberOf(name);
        return std::make_tuple(number.has_value(), number.value_or(0), std::cref(name));
    };
    std::sort(names.begin(), names.end(),
              [&](const std::string& a, const std::string& b) { return order(a) < order(b); });
}

std::vector<std::string> backupNamesIn(const std::wstring& folder)
{
    std::vector<std::string> names;
    std::string folderPath;
    if (!wideToPath(folder.c_str(), folderPath))
        return names;
    std::error_code error;
    std::filesystem::directory_iterator entries(folderPath, error);
    if (error)
        return names;
    const std::string extension = wideToUtf8String(SyncQaLog::backupExtension);
    for (const std::filesystem::directory_entry& entry : entries) {
        const std::string name = entry.path().filename().string();
        // An entry whose type cannot be read gives false here and is left out, without an
        // exception.
        if (entry.is_regular_file(error) && endsWith(name, extension))
            names.push_back(name);
    }
    return names;
}

} // namespace Sync
