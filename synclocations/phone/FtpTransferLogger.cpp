/*
 * Serves as libcurl's debug callback for a wallet view: it hands the server's greeting to the
 * view, can stall a transfer to provoke a time-out, and logs the exchange. The view arrives as the
 * untyped last argument, which must be the pointer set as CURLOPT_DEBUGDATA.
 */
#include "base/UnicodeConversions.h"
#include "sync/locations/RunTargets.h"
#include "sync/log/HtmlEscapePool.h"
#include "sync/log/SyncQaLog.h"
#include "synclocations/phone/FtpLogText.h"
#include "synclocations/phone/FtpWalletView.h"

#include <curl/curl.h>

#include <chrono>
#include <cstring>
#include <string>
#include <thread>

namespace Sync {

namespace {

// Longer than the one-second transfer limit that FtpWalletView::connect() sets when a time-out is
// forced, so one pause is enough to exceed it.
constexpr auto kForcedTimeoutPause = std::chrono::seconds(2);

bool isGreetingLine(int kind, const char* data, size_t size)
{
    return kind == CURLINFO_HEADER_IN && size >= 5 && std::strncmp(data, "220", 3) == 0 &&
           (data[3] == '-' || data[3] == ' ');
}

} // namespace

int FtpWalletView::transferLogger(CURL*, curl_infotype kind, char* data, size_t size, void* walletView)
{
    // Comes before the log check, because the view needs the greeting even when logging is off.
    if (isGreetingLine(kind, data, size))
        static_cast<FtpWalletView*>(walletView)->onGreeting(data, size);
    SyncQaLog& log = SyncQaLog::instance();
    const bool isData = kind == CURLINFO_DATA_IN || kind == CURLINFO_DATA_OUT;
    if (isData && isFtpTransferTimeoutForced()) {
        log.logCurlDebug(CURLINFO_TEXT, L"Sleeping in order to force timeout");
        std::this_thread::sleep_for(kForcedTimeoutPause);
    }
    if (!log.isEnabled())
        return 0;
    // Wallet content stays out of the log; its byte count stands in for it.
    if (isData) {
        const std::wstring line =
            (kind == CURLINFO_DATA_OUT ? L"<DATA SENT: " : L"<DATA RECEIVED: ") + std::to_wstring(size) + L" bytes>";
        log.logCurlDebug(kind, line.c_str());
    } else if (kind == CURLINFO_TEXT || kind == CURLINFO_HEADER_IN || kind == CURLINFO_HEADER_OUT) {
        // Server text is the server's: escaped before it reaches the HTML of a log.
        const std::string line = maskedFtpLine(data, size);
        const std::wstring wide = utf8ToWString(line.data(), static_cast<int>(line.size()));
        HtmlEscapePool escapes;
        log.logCurlDebug(kind, escapes.escape(wide.c_str()));
    }
    return 0;
}

} // namespace Sync
