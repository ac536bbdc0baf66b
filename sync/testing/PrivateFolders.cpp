/*
 * Makes a fresh folder, points three XDG variables at subfolders of it, and deletes the whole tree
 * on destruction.
 */
#include "sync/testing/PrivateFolders.h"

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>

namespace synctesting {

PrivateFolders::PrivateFolders()
{
    const char* parent = std::getenv("TMPDIR");
    std::string pattern = std::string(parent && *parent ? parent : "/tmp") + "/sync_tests.XXXXXX";
    if (!mkdtemp(pattern.data()))
        return;
    // Set only once mkdtemp has succeeded: an empty m_root tells the destructor to remove nothing.
    m_root = pattern;
    for (const char* name : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME"}) {
        const std::string folder = m_root + "/" + name;
        mkdir(folder.c_str(), 0700);
        setenv(name, folder.c_str(), 1);
    }
}

PrivateFolders::~PrivateFolders()
{
    if (!m_root.empty())
        std::filesystem::remove_all(m_root);
}

} // namespace synctesting
