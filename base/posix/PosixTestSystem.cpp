/*
 * Builds and clears a scratch folder for test runs through the platform's file system, names
 * wallet files in it and counts files by pattern. Clearing and counting share one glob helper, and
 * the scratch paths start from getTestFolder, which reads HOME anew at each call. A failed
 * deletion or creation leaves its error in m_lastError, which a later success does not reset.
 */
#include "base/posix/PosixTestSystem.h"

#include "base/UnicodeConversions.h"
#include "base/WideText.h"

#include <cstdlib>
#include <cstring>
#include <glob.h>
#include <string>
#include <vector>

namespace platformlibposix {

namespace {

// The paths that match the pattern, in glob's order; none when nothing matches.
std::vector<std::wstring> matchingPaths(const std::wstring& pattern)
{
    std::vector<std::wstring> paths;
    std::string utf8;
    if (!wideToPath(pattern.c_str(), utf8))
        return paths;
    // Zeroed, so that globfree has an empty list to work on even when glob fails.
    glob_t found{};
    if (glob(utf8.c_str(), 0, nullptr, &found) == 0)
        for (size_t i = 0; i < found.gl_pathc; ++i)
            paths.push_back(utf8ToWString(found.gl_pathv[i]));
    globfree(&found);
    return paths;
}

} // namespace

bool PosixTestSystem::prepareTestFolder()
{
    // The result is not looked at: whether the folder can then be created decides the outcome.
    clearTestFolder();
    cpplib::TCRefPtr<cpplib::FileSystem> files = m_platform->getFileSystem();
    if (files->createDirectory(getTestFolder().c_str()))
        return true;
    m_lastError = files->getLastError();
    return false;
}

bool PosixTestSystem::clearTestFolder()
{
    cpplib::TCRefPtr<cpplib::FileSystem> files = m_platform->getFileSystem();
    const std::wstring folder = getTestFolder();
    for (const std::wstring& path : matchingPaths(folder + L"/*")) {
        files->setReadOnly(path.c_str(), false);
        // A failure here does not end the loop; the last error is the one kept.
        if (!files->deleteFile(path.c_str()))
            m_lastError = files->getLastError();
    }
    // A folder that was never there counts as cleared.
    if (!files->fileExists(folder.c_str()))
        return true;
    if (files->deleteFile(folder.c_str()))
        return true;
    m_lastError = files->getLastError();
    return false;
}

std::wstring PosixTestSystem::makeTestWalletPath()
{
    // 16 random bytes read as a GUID: a 32-bit, two 16-bit words and eight bytes.
    uint8_t id[16] = {};
    m_platform->getCryptoSystem()->getRandomBytes(id, sizeof id);
    uint32_t first = 0;
    uint16_t second = 0, third = 0;
    // The words take the machine's byte order: on a little-endian one the bytes 78 56 34 12 print
    // as 12345678. The finished name has 42 characters, so it fits the buffer.
    std::memcpy(&first, id, 4);
    std::memcpy(&second, id + 4, 2);
    std::memcpy(&third, id + 6, 2);
    wchar_t name[64];
    formatWide(name, 64, L"{%08x-%04x-%04x-%02x%02x-%02x%02x%02x%02x%02x%02x}.wlt", first, second, third, id[8], id[9],
               id[10], id[11], id[12], id[13], id[14], id[15]);
    return getTestFolder() + L"/" + name;
}

std::wstring PosixTestSystem::getTestFolder()
{
    const char* home = std::getenv("HOME");
    std::wstring folder = home ? utf8ToWString(home) : std::wstring();
    // "/home/u" gives "/home/u/TempForUnitTests"; with HOME unset or empty the folder is
    // "/TempForUnitTests".
    if (folder.empty() || folder.back() != L'/')
        folder += L'/';
    return folder + L"TempForUnitTests";
}

std::wstring PosixTestSystem::getOldWalletsFolder()
{
    return utf8ToWString(KESTRIN_SOURCE_DIR "/walletdb/tests/data/OldWallets/");
}

std::wstring PosixTestSystem::getTestWalletsFolder()
{
    return utf8ToWString(KESTRIN_SOURCE_DIR "/sync/tests/data/TestWallets/");
}

int PosixTestSystem::countFiles(const wchar_t* folder, const wchar_t* pattern)
{
    return static_cast<int>(
        matchingPaths(std::wstring(folder ? folder : L"") + L"/" + (pattern ? pattern : L"")).size());
}

} // namespace platformlibposix
