/*
 * Writes debug text to a file in the debug-log folder. Opening closes an earlier file, makes the
 * folder, takes the mutex and then opens the stream; closing shuts the stream first and gives the
 * mutex back last. Each write is flushed, so its text has left the process's buffer before the
 * call returns. Without an open stream the writing methods return at once.
 */
#include "base/posix/DebugLog.h"

#include "base/PathUtils.h"
#include "base/PlatformFactory.h"
#include "base/PrivateStream.h"
#include "base/QtStrings.h"
#include "base/UnicodeConversions.h"
#include "base/WideText.h"
#include "base/posix/StandardFolders.h"

#include <string>

namespace platformlibposix {

namespace {

constexpr int kPathSize = 1024;

// The process's debug-log mutex, held while a log file is open. Like every named mutex of the
// core it excludes nothing on this platform; log files are opened by one thread at a time.
cpplib::TCRefPtr<cpplib::Mutex> debugLogMutex()
{
    // Made on first use and kept, so that the unlock in close reaches the same mutex as the lock
    // in open.
    static cpplib::TCRefPtr<cpplib::Mutex> mutex =
        GetPlatform()->getThreadSystem()->createMutex(L"VevarOroduzorDebugLogMutex");
    return mutex;
}

void writeText(std::FILE* file, const wchar_t* text)
{
    const QByteArray bytes = wideToQString(text).toUtf8();
    std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), file);
}

} // namespace

void DebugLog::open(const wchar_t* name, bool append)
{
    close();
    wchar_t folder[kPathSize];
    if (!getDebugLogFolder(folder, kPathSize))
        return;
    GetPlatform()->getFileSystem()->createDirectoryPath(folder);
    std::wstring path = folder;
    ensureTrailingSlash(path);
    path += name ? name : L"";
    std::string utf8Path;
    if (!wideToPath(path.c_str(), utf8Path))
        return;

    debugLogMutex()->lock(0xFFFFFFFF);
    // Kept apart from m_file because the stream may fail to open while the mutex is already held;
    // close then still unlocks it.
    m_holdsMutex = true;
    m_file = openPrivateStream(utf8Path.c_str(), append);
}

void DebugLog::print(const wchar_t* format, va_list arguments)
{
    if (!m_file || !format)
        return;
    wchar_t line[kLineSize];
    const int written = formatWideV(line, kLineSize, format, arguments);
    // Ends the text even if the formatting filled the array to its last place.
    line[kLineSize - 1] = 0;
    writeText(m_file, line);
    if (written < 0)
        writeText(m_file, L"[OutputTruncated]");
    std::fflush(m_file);
}

void DebugLog::print(const wchar_t* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    print(format, arguments);
    va_end(arguments);
}

void DebugLog::writeRaw(const wchar_t* characters, size_t count)
{
    if (!m_file || !characters)
        return;
    std::fwrite(characters, sizeof(wchar_t), count, m_file);
    std::fflush(m_file);
}

void DebugLog::close()
{
    if (m_file) {
        std::fclose(m_file);
        m_file = nullptr;
    }
    if (m_holdsMutex) {
        debugLogMutex()->unlock();
        m_holdsMutex = false;
    }
}

} // namespace platformlibposix
