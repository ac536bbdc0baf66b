#pragma once
#include <ctime>
#include <map>
#include <string>
#include <utility>

namespace synctest {

// A fixed time for the engine's clock: 2024-12-12 13:45:01 UTC.
constexpr std::time_t kFixedTime = 1734011101;
std::time_t fixedClock();

// Fixes the sync clock for the life of the object.
class FixedSyncClock {
public:
    FixedSyncClock();
    ~FixedSyncClock();
};

std::string readFile(const std::string& path);
void writeFile(const std::string& path, const std::string& bytes);

// Sets or clears a boolean preference of the settings store.
void setPreference(const char* key, bool value);

// Name -> (category name, notes) of every card of a wallet file, read with the password; empty when
// it does not open.
std::map<std::wstring, std::pair<std::wstring, std::wstring>> contentOf(const std::wstring& path,
                                                                        const wchar_t* password);
// Whether the wallet file opens and unlocks with the password.
bool opensWith(const std::wstring& path, const wchar_t* password);

} // namespace synctest
