#include "synclocations/phone/CurlGlobal.h"

#include <curl/curl.h>

#include <mutex>

namespace {

std::once_flag g_curlInitialised;

struct CurlCleanupAtExit {
    ~CurlCleanupAtExit() { curl_global_cleanup(); }
};

} // namespace

void initCurlOnce()
{
    std::call_once(g_curlInitialised, [] {
        curl_global_init(CURL_GLOBAL_NOTHING);
        // Made after the initialisation, so it is destroyed (and cleans up) at exit.
        static CurlCleanupAtExit cleanup;
    });
}
