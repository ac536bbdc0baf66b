#pragma once
#include <cstdint>
#include <string>

namespace Sync {

struct AppVersion {
    uint32_t major = 0;
    uint32_t minor = 0;
    uint32_t patch = 0;
    uint32_t build = 0;
};

// The run's date and time for the log: the system locale's short date and its time with seconds.
std::wstring getRunDateTimeText();
// The program's version ("major.minor.patch" of the project, missing parts 0) and build number.
AppVersion getAppVersion();
AppVersion parseAppVersion(const char* shortVersion, const char* buildNumber);
// The name of this computer.
std::wstring getComputerName();

} // namespace Sync
