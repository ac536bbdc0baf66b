#pragma once
#include "base/TCRefPtr.h"

#include <mutex>
#include <set>
#include <vector>

namespace platformlibposix {

class PosixHTTPTransaction;

// The transfers of one client that are running, so the client can cancel them when it goes away.
// A transfer is listed from its start to its completion, and kept alive by its running reply.
class PosixTransferRegistry {
public:
    void add(PosixHTTPTransaction* transfer)
    {
        std::lock_guard lock(m_mutex);
        m_running.insert(transfer);
    }
    void remove(PosixHTTPTransaction* transfer)
    {
        std::lock_guard lock(m_mutex);
        m_running.erase(transfer);
    }
    std::vector<cpplib::TCRefPtr<PosixHTTPTransaction>> running()
    {
        std::lock_guard lock(m_mutex);
        return {m_running.begin(), m_running.end()};
    }

private:
    std::mutex m_mutex;
    std::set<PosixHTTPTransaction*> m_running;
};

} // namespace platformlibposix
