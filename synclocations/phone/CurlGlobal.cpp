#include "synclocations/phone/CurlGlobal.h"

#include <mutex>

namespace {

std::once_flag g_curlInitialised;

struct CurlCleanupAtExit {
    ~CurlCleanupAtExit() { curl_global_cleanup(); }
};

} // namespace

CURL* makeCurlHandle()
{
    // curl_easy_init would set the state up itself, but not safely from two threads at once.
    std::call_once(g_curlInitialised, [] {
        curl_global_init(CURL_GLOBAL_NOTHING);
        // Made after the initialisation, so it is destroyed (and cleans up) at exit.
        static CurlCleanupAtExit cleanup;
    });
    return curl_easy_init();
}
