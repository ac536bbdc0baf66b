#include "SyncTestSupport.h"

#include "base/UserDefaults.h"
#include "sync/SyncClock.h"

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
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

namespace {

// ctest runs every test as a process of its own, many at once: each process gets its own settings
// and data folders, so that preferences set by one test and the debug log it writes are never
// seen by another.
class PrivateFolders {
public:
    PrivateFolders()
    {
        const char* parent = std::getenv("TMPDIR");
        std::string pattern = std::string(parent && *parent ? parent : "/tmp") + "/sync_tests.XXXXXX";
        if (!mkdtemp(pattern.data()))
            return;
        m_root = pattern;
        for (const char* name : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME"}) {
            const std::string folder = m_root + "/" + name;
            mkdir(folder.c_str(), 0700);
            setenv(name, folder.c_str(), 1);
        }
    }
    ~PrivateFolders()
    {
        if (!m_root.empty())
            std::filesystem::remove_all(m_root);
    }

private:
    std::string m_root;
};

const PrivateFolders g_privateFolders;

} // namespace
