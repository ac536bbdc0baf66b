#include "SyncTestSupport.h"

#include "base/UserDefaults.h"
#include "base/testing/PrivateHome.h"
#include "sync/log/SyncClock.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace synctest {

std::time_t fixedClock() { return kFixedTime; }

FixedSyncClock::FixedSyncClock() { Sync::setSyncClock(fixedClock); }

FixedSyncClock::~FixedSyncClock() { Sync::setSyncClock(nullptr); }

std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream content;
    content << in.rdbuf();
    return content.str();
}

void writeFile(const std::string& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

void setPreference(const char* key, bool value) { cpplib::openUserDefaults()->setValue(QLatin1String(key), value); }

} // namespace synctest

// ctest runs every test as a process of its own, many at once: preferences set by one test and the
// debug log it writes are never seen by another.
static const PrivateHome g_privateHome;
