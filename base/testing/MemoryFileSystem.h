#pragma once
#include "base/FileSystem.h"

#include <cstdint>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace kestrintesting {

// Faults injected into the streams of one memory file. Writes and flushes are counted from 1
// over all streams of the file; reads are only counted.
struct FaultPlan {
    enum class Write {
        None,
        Fail,          // the write fails, nothing written; later writes succeed
        Short,         // half the bytes are written and reported; later writes succeed
        ShortThenDead, // half written, and every later write fails (the disk is full)
        FailThenDead,  // the write fails and so does every later one
        Crash,         // the process dies: this and every later write is lost, silently
    };
    Write write = Write::None;
    int writeAt = 0;
    int flushFailAt = 0;  // this flush fails once
    int flushCrashAt = 0; // the process dies at this flush: nothing more reaches the disk
    int writes = 0;
    int64_t bytesWritten = 0; // by the writes that succeeded
    int flushes = 0;
    int reads = 0;
    bool dead = false;
    bool crashed = false;
};

// One file in memory: what reads see (the page cache), what has reached the disk (flushed),
// and the writes made since the last flush, so that a crash can keep any part of them.
struct MemoryFileData {
    bool exists = false;
    std::vector<uint8_t> current;
    std::vector<uint8_t> durable;
    struct PendingWrite {
        int64_t offset;
        std::vector<uint8_t> bytes;
        int64_t newSize; // size after a setSize, -1 for a write
    };
    std::vector<PendingWrite> pending;
    FaultPlan faults;
    int exclusiveHolders = 0;
    int sharedHolders = 0;

    // The disk after a power cut: the flushed bytes plus a random choice of the later writes.
    std::vector<uint8_t> afterCrash(std::mt19937& random) const;
};

class MemoryFileSystem;

class MemoryFile : public cpplib::File {
public:
    MemoryFile(MemoryFileSystem& fs, std::wstring path) : m_fs(fs), m_path(std::move(path)) {}
    bool getName(wchar_t* buffer, int size) override;
    bool getPath(wchar_t* buffer, int size) override;
    cpplib::TCRefPtr<cpplib::Folder> getParentFolder() override { return nullptr; }
    bool exists() override;
    bool remove() override;

private:
    MemoryFileSystem& m_fs;
    std::wstring m_path;
};

class MemoryFileStream : public cpplib::FileStream {
public:
    MemoryFileStream(std::shared_ptr<MemoryFileData> data, bool writable)
        : m_data(std::move(data)), m_writable(writable)
    {}
    ~MemoryFileStream() override { close(); }
    bool read(void* buffer, size_t length, size_t& done) override;
    bool write(const void* buffer, size_t length, size_t& done) override;
    int64_t seek(int64_t offset) override;
    bool isAtEnd() override;
    int64_t getSize() override;
    bool setSize(int64_t length) override;
    bool getModificationTime(uint64_t& time) override;
    bool getStatusChangeTime(uint64_t& time) override;
    bool getAccessTime(uint64_t& time) override;
    bool setTimes(const uint64_t& time) override;
    bool lock() override;
    bool lockShared() override;
    bool unlock() override;
    bool flush() override;
    void close() override;
    int getLastError() override { return m_error; }

private:
    std::shared_ptr<MemoryFileData> m_data;
    bool m_writable;
    bool m_open = true;
    int64_t m_position = 0;
    int m_lock = 0; // 1 shared, 2 exclusive
    int m_error = 0;
    uint64_t m_times = 0;
};

// A file system of memory files, keyed by path, with faults that tests inject into writes and
// flushes. Only opening, making file objects, existence and deletion work; every other
// operation fails.
class MemoryFileSystem : public cpplib::FileSystem {
public:
    std::shared_ptr<MemoryFileData> file(const std::wstring& path);
    // Gives the file these bytes, flushed.
    void setContent(const std::wstring& path, const std::vector<uint8_t>& bytes);
    std::vector<uint8_t> content(const std::wstring& path) { return file(path)->current; }
    int lastOpenError = 0;

    cpplib::TCRefPtr<cpplib::FileStream> openStream(const wchar_t* path, cpplib::OpenAccess access,
                                                    cpplib::OpenShare share, cpplib::OpenDisposition disposition,
                                                    cpplib::OpenOptions option1, cpplib::OpenOptions option2) override;
    cpplib::TCRefPtr<cpplib::FileStream> openStreamForFile(const cpplib::TCRefPtr<cpplib::File>& file,
                                                           cpplib::OpenAccess access, cpplib::OpenShare share,
                                                           cpplib::OpenDisposition disposition,
                                                           cpplib::OpenOptions option1,
                                                           cpplib::OpenOptions option2) override;
    cpplib::OpenOptions getOpenOption(int) override { return cpplib::OpenOptions::None; }
    cpplib::TCRefPtr<cpplib::File> makeFile(const wchar_t* path) override;
    cpplib::TCRefPtr<cpplib::Folder> makeFolder(const wchar_t*) override { return nullptr; }
    bool copyFileObject(const cpplib::TCRefPtr<cpplib::File>&, const cpplib::TCRefPtr<cpplib::File>&, bool) override
    {
        return false;
    }
    bool moveFileObject(const cpplib::TCRefPtr<cpplib::File>&, const cpplib::TCRefPtr<cpplib::File>&) override
    {
        return false;
    }
    bool deleteFileObject(const cpplib::TCRefPtr<cpplib::File>&) override { return false; }
    cpplib::TCRefPtr<cpplib::Folder> getTempFolder() override { return nullptr; }
    cpplib::TCRefPtr<cpplib::File> makeTempFile(const cpplib::TCRefPtr<cpplib::Folder>&, const wchar_t*, int) override
    {
        return nullptr;
    }
    bool copyFile(const wchar_t*, const wchar_t*, bool) override { return false; }
    bool moveFile(const wchar_t*, const wchar_t*) override { return false; }
    bool deleteFile(const wchar_t* path) override;
    bool fileExists(const wchar_t* path) override;
    bool createDirectory(const wchar_t*) override { return false; }
    bool createDirectoryPath(const wchar_t*) override { return false; }
    bool removeDirectory(const wchar_t*) override { return false; }
    bool isDirectory(const wchar_t*) override { return false; }
    bool isReadOnly(const wchar_t*) override { return false; }
    bool setReadOnly(const wchar_t*, bool) override { return false; }
    bool getModificationTime(const wchar_t*, uint64_t&) override { return false; }
    bool getStatusChangeTime(const wchar_t*, uint64_t&) override { return false; }
    bool getAccessTime(const wchar_t*, uint64_t&) override { return false; }
    bool getTempFolderPath(uint32_t, wchar_t*) override { return false; }
    bool makeTempFileName(const wchar_t*, const wchar_t*, int, wchar_t*) override { return false; }
    bool getFullPath(const wchar_t*, wchar_t*, int) override { return false; }
    wchar_t* ensureTrailingSlash(wchar_t* path) override { return path; }
    void ensureTrailingSlash(std::wstring&) override {}
    wchar_t* appendPath(wchar_t* path, const wchar_t*) override { return path; }
    const wchar_t* fileNamePart(const wchar_t* path) override { return path; }
    std::wstring parentFolderPath(const wchar_t*) override { return std::wstring(); }
    std::wstring getTempFolderPath() override { return std::wstring(); }
    std::wstring makeTempFileName(const wchar_t*, const wchar_t*, int) override { return std::wstring(); }
    std::wstring getFullPath(const wchar_t*) override { return std::wstring(); }
    void appendPath(std::wstring&, const wchar_t*) override {}
    int64_t getFileSize(cpplib::TCRefPtr<cpplib::File>) override { return -1; }
    std::wstring readTextFile(const wchar_t*) override { return std::wstring(); }
    size_t writeTextFile(const wchar_t*, const wchar_t*, size_t) override { return 0; }
    int getLastError() override { return lastOpenError; }
    std::wstring getErrorText(int) override { return std::wstring(); }
    bool isErrorOfKind(int error, cpplib::FileErrorKind kind) override;

private:
    std::map<std::wstring, std::shared_ptr<MemoryFileData>> m_files;
};

} // namespace kestrintesting
