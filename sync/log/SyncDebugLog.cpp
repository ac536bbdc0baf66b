/*
 * Joins category, text and optional data into one line, then sends it to standard output and,
 * while the flag is on, first to a log file. The text-only call goes through the data call with no
 * data, so both follow one path. The file is opened by the first flagged line, and its handle is
 * then shared by the whole process.
 */
#include "sync/log/SyncDebugLog.h"

#include "base/PlatformFactory.h"
#include "base/PrivateStream.h"
#include "base/UnicodeConversions.h"
#include "sync/log/DebugFlags.h"
#include "sync/log/SyncClock.h"

#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>

namespace Sync {

namespace {

constexpr const wchar_t* kDebugLogName = L"kestrin_log.txt";

// Opened once, in append mode, and kept open for the life of the process; null when it cannot be.
std::FILE* debugLogFile()
{
    static std::once_flag opened;
    static std::FILE* file = nullptr;
    // A try that ends without a folder or path still uses up the flag, so the file stays null and
    // later calls do not look for it again.
    std::call_once(opened, [] {
        cpplib::TCRefPtr<cpplib::FolderSystem> folders = GetPlatform()->getFolderSystem();
        const std::wstring folder = folders ? folders->folderPath(cpplib::FolderKind::SyncData, nullptr, true) : L"";
        if (folder.empty())
            return;
        std::string path;
        if (wideToPath((folder + L"/" + kDebugLogName).c_str(), path))
            file = openPrivateStream(path.c_str(), true);
    });
    return file;
}

} // namespace

void debugLogWithData(const char* category, const char* text, const void* data, size_t length)
{
    std::string line = std::string(category ? category : "") + ": " + (text ? text : "");
    if (length != 0 && data) {
        const char* bytes = static_cast<const char*>(data);
        // The search for a zero byte stops at length, so the data needs no terminator.
        line.append(bytes, strnlen(bytes, length));
    }
    for (char& c : line)
        if (c == '\n' || c == '\r')
            c = ' ';

    if (debugFlagWriteLogToTandrel()) {
        if (std::FILE* file = debugLogFile()) {
            const std::tm local = syncLocalTime();
            char stamp[32];
            std::strftime(stamp, sizeof stamp, "%Y-%m-%d %H:%M:%S", &local);
            std::fprintf(file, "%s %s\n", stamp, line.c_str());
            // Flushed after each line, so that lines already written survive a later crash of the
            // process.
            std::fflush(file);
        }
    }
    std::printf("DEBUGLOG: %s\n", line.c_str());
}

void debugLog(const char* category, const char* text) { debugLogWithData(category, text, nullptr, 0); }

} // namespace Sync
