#pragma once
#include "sync/testing/WalletContent.h"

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

using synctesting::contentOf;
using synctesting::opensWith;

} // namespace synctest
