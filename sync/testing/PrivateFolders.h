#pragma once
#include <string>

namespace synctesting {

// ctest runs every test as a process of its own, many at once: a test program makes one of these
// at start so that each process gets its own settings, data and cache folders, and preferences set
// by one test, the sync log and the debug log it writes are never seen by another.
class PrivateFolders {
public:
    PrivateFolders();
    ~PrivateFolders();
    PrivateFolders(const PrivateFolders&) = delete;
    PrivateFolders& operator=(const PrivateFolders&) = delete;

private:
    std::string m_root;
};

} // namespace synctesting
