#pragma once
#include "base/FileSystem.h"
#include "base/PlatformFactory.h"
#include "base/TCRefPtr.h"
#include "base/ThreadSystem.h"

#include <cstdint>
#include <string>

namespace DBWallet {

// Block 0 of the block file and the locks that keep its writers apart. The header is the one
// block written in place: it goes to the file sealed with its checksum, and a commit takes effect
// when it is on disk. Writers hold the file lock exclusively, readers shared; the named mutex of
// the file's path keeps the transactions of one process apart.
class BlockFileHeader {
public:
    // The platform's thread system makes the mutex and waits between lock attempts.
    explicit BlockFileHeader(cpplib::PlatformFactory* platform) : m_platform(platform) {}

    // Fills a new file's header: signature, banner, markers, block size and access format, an
    // empty tree of one block and a commit counter of 0.
    static void initialize(uint8_t* header, const char* banner, uint32_t accessFormat);
    // Checks a header read from the file. The older layout (markers first) is turned into the
    // current one, with `banner`, and `moved` says so.
    [[nodiscard]] static uint32_t validate(uint8_t* header, const char* banner, bool& moved);

    // The stream the header and the file lock belong to; null forgets it, unlocking first.
    void attach(const cpplib::TCRefPtr<cpplib::FileStream>& stream);
    // Block 0 as it is in the file, unchecked.
    [[nodiscard]] uint32_t read(uint8_t* header) const;
    // Seals a copy of `header` and writes it as block 0; `sealed` receives the bytes written.
    [[nodiscard]] uint32_t write(const uint8_t* header, uint8_t* sealed);

    // The file lock, retried every 50 ms until `waitMilliseconds` have passed.
    [[nodiscard]] uint32_t lockFile(bool exclusive, uint32_t waitMilliseconds);
    void unlockFile();
    // A file is empty from when its maker makes it until the maker, holding the lock, writes the
    // header; another process may open it and take the lock in between. The maker retries the lock
    // for as long as the file stays empty (up to `waitMilliseconds`), and the other opener, finding
    // the file empty, lets the lock go for 150 ms at a time, `rounds` times, before taking the file
    // for empty: DBA_UNABLE_TO_LOCK when the lock was taken meanwhile, its maker's now.
    [[nodiscard]] uint32_t lockNewFile(bool exclusive, uint32_t waitMilliseconds);
    [[nodiscard]] uint32_t yieldEmptyFile(bool exclusive, uint32_t rounds);

    // The named mutex of the file at `path` (its inter-process object name).
    [[nodiscard]] uint32_t createMutex(const std::wstring& path);
    [[nodiscard]] uint32_t lockMutex(uint32_t waitMilliseconds);
    void unlockMutex();
    void dropMutex() { m_mutex = nullptr; }

    // The name of the file's inter-process objects: its path upper-cased, with "/" separators.
    static std::wstring sharedObjectName(const std::wstring& path);

private:
    cpplib::PlatformFactory* m_platform;
    cpplib::TCRefPtr<cpplib::FileStream> m_stream;
    cpplib::TCRefPtr<cpplib::Mutex> m_mutex;
    bool m_fileLocked = false;
};

} // namespace DBWallet
