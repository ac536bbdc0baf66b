#include "SyncTestSupport.h"

#include "base/posix/UserDefaults.h"
#include "sync/SyncClock.h"

#include <fstream>
#include <sstream>

namespace synctest {

std::time_t fixedClock() { return kFixedTime; }

FixedSyncClock::FixedSyncClock() { Sync::setSyncClock(fixedClock); }

FixedSyncClock::~FixedSyncClock() { Sync::setSyncClock(nullptr); }

std::wstring ScratchFolder::path(const wchar_t* name) const
{
    std::wstring folder = m_dir.path().toStdWString();
    return name ? folder + L"/" + name : folder;
}

std::string ScratchFolder::narrowPath(const char* name) const { return m_dir.filePath(QString::fromUtf8(name)).toStdString(); }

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

void setPreference(const char* key, bool value)
{
    platformlibposix::openUserDefaults()->setValue(QLatin1String(key), value);
}

} // namespace synctest
