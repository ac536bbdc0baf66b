#pragma once
#include "base/CRefCount.h"
#include "base/TCRefPtr.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace cpplib {

class Folder;

// What openStream opens a file for.
enum class OpenAccess : int { Read = 1, Write = 2, ReadWrite = 3 };

// What other openers may do while the stream is open. Linux does not enforce it: the file lock
// is what keeps writers apart.
enum class OpenShare : int { None = 0, Read = 1, Write = 2, ReadWrite = 3 };
constexpr OpenShare operator|(OpenShare a, OpenShare b) { return OpenShare(int(a) | int(b)); }

// What openStream does with a missing or an existing file.
enum class OpenDisposition : int {
    CreateAlways = 0,     // made when missing, emptied when present
    CreateNew = 1,        // made; refused when present
    OpenAlways = 2,       // opened, made when missing
    OpenExisting = 3,     // opened; refused when missing
    TruncateExisting = 4, // opened and emptied; refused when missing
};

// The platform's creation options for a new file; Linux has none.
enum class OpenOptions : int { None = 0 };

// The kinds of error isErrorOfKind tells apart.
enum class FileErrorKind : int {
    Busy = 1,
    NotFound = 2,
    AccessDenied = 3,
    OutOfMemory = 4,
    DiskFull = 6,
    Exists = 7,
    BadName = 8,
};

// Times are 64-bit counts of 100-nanosecond units since 1601-01-01 UTC.
class File : public CRefCount {
public:
    virtual bool getName(wchar_t* buffer, int size) = 0;
    virtual bool getPath(wchar_t* buffer, int size) = 0;
    virtual TCRefPtr<Folder> getParentFolder() = 0;
    virtual bool exists() = 0;
    virtual bool remove() = 0;
};

class Folder : public CRefCount {
public:
    virtual bool getName(wchar_t* buffer, int size) = 0;
    virtual bool getPath(wchar_t* buffer, int size) = 0;
    virtual TCRefPtr<Folder> getParentFolder() = 0;
    virtual bool exists() = 0;
    virtual bool childExists(const wchar_t* name) = 0;
    virtual TCRefPtr<File> getChildFile(const wchar_t* name) = 0;
    virtual TCRefPtr<Folder> getChildFolder(const wchar_t* name) = 0;
};

class FileStream : public CRefCount {
public:
    virtual bool read(void* buffer, size_t length, size_t& done) = 0;
    virtual bool write(const void* buffer, size_t length, size_t& done) = 0;
    virtual int64_t seek(int64_t offset) = 0;
    // At `offset`, without moving the position where the stream can (one call, not two); here a
    // seek then a read or write. `done` may fall short of `length`, as with read and write.
    virtual bool readAt(int64_t offset, void* buffer, size_t length, size_t& done)
    {
        done = 0;
        return seek(offset) == offset && read(buffer, length, done);
    }
    virtual bool writeAt(int64_t offset, const void* buffer, size_t length, size_t& done)
    {
        done = 0;
        return seek(offset) == offset && write(buffer, length, done);
    }
    virtual bool isAtEnd() = 0;
    virtual int64_t getSize() = 0;
    virtual bool setSize(int64_t length) = 0;
    virtual bool getModificationTime(uint64_t& time) = 0;
    virtual bool getStatusChangeTime(uint64_t& time) = 0;
    virtual bool getAccessTime(uint64_t& time) = 0;
    virtual bool setTimes(const uint64_t& time) = 0;
    // Advisory whole-file locks that fail at once when another descriptor holds a conflicting
    // one: exclusive, or shared with other shared holders.
    virtual bool lock() = 0;
    virtual bool lockShared() = 0;
    virtual bool unlock() = 0;
    virtual bool flush() = 0;
    virtual void close() = 0;
    virtual int getLastError() = 0;
};

class FileSystem : public CRefCount {
public:
    virtual TCRefPtr<FileStream> openStream(const wchar_t* path, OpenAccess access, OpenShare share,
                                            OpenDisposition disposition, OpenOptions option1, OpenOptions option2) = 0;
    virtual TCRefPtr<FileStream> openStreamForFile(const TCRefPtr<File>& file, OpenAccess access, OpenShare share,
                                                   OpenDisposition disposition, OpenOptions option1,
                                                   OpenOptions option2) = 0;
    virtual OpenOptions getOpenOption(int which) = 0;
    virtual TCRefPtr<File> makeFile(const wchar_t* path) = 0;
    virtual TCRefPtr<Folder> makeFolder(const wchar_t* path) = 0;
    virtual bool copyFileObject(const TCRefPtr<File>& source, const TCRefPtr<File>& target, bool overwrite) = 0;
    virtual bool moveFileObject(const TCRefPtr<File>& source, const TCRefPtr<File>& target) = 0;
    virtual bool deleteFileObject(const TCRefPtr<File>& file) = 0;
    virtual TCRefPtr<Folder> getTempFolder() = 0;
    virtual TCRefPtr<File> makeTempFile(const TCRefPtr<Folder>& folder, const wchar_t* prefix, int counter) = 0;
    virtual bool copyFile(const wchar_t* fromPath, const wchar_t* toPath, bool overwrite) = 0;
    virtual bool moveFile(const wchar_t* fromPath, const wchar_t* toPath) = 0;
    virtual bool deleteFile(const wchar_t* path) = 0;
    virtual bool fileExists(const wchar_t* path) = 0;
    virtual bool createDirectory(const wchar_t* path) = 0;
    virtual bool createDirectoryPath(const wchar_t* path) = 0;
    virtual bool removeDirectory(const wchar_t* path) = 0;
    virtual bool isDirectory(const wchar_t* path) = 0;
    virtual bool isReadOnly(const wchar_t* path) = 0;
    virtual bool setReadOnly(const wchar_t* path, bool readOnly) = 0;
    virtual bool getModificationTime(const wchar_t* path, uint64_t& time) = 0;
    virtual bool getStatusChangeTime(const wchar_t* path, uint64_t& time) = 0;
    virtual bool getAccessTime(const wchar_t* path, uint64_t& time) = 0;
    virtual bool getTempFolderPath(uint32_t size, wchar_t* buffer) = 0;
    virtual bool makeTempFileName(const wchar_t* folderPath, const wchar_t* prefix, int counter, wchar_t* result) = 0;
    virtual bool getFullPath(const wchar_t* path, wchar_t* buffer, int size) = 0;
    virtual wchar_t* ensureTrailingSlash(wchar_t* path) = 0;
    virtual void ensureTrailingSlash(std::wstring& path) = 0;
    virtual wchar_t* appendPath(wchar_t* path, const wchar_t* component) = 0;
    virtual const wchar_t* fileNamePart(const wchar_t* path) = 0;
    virtual std::wstring parentFolderPath(const wchar_t* path) = 0;
    virtual std::wstring getTempFolderPath() = 0;
    virtual std::wstring makeTempFileName(const wchar_t* folderPath, const wchar_t* prefix, int counter) = 0;
    virtual std::wstring getFullPath(const wchar_t* path) = 0;
    virtual void appendPath(std::wstring& path, const wchar_t* component) = 0;
    virtual int64_t getFileSize(TCRefPtr<File> file) = 0;
    virtual std::wstring readTextFile(const wchar_t* path) = 0;
    virtual size_t writeTextFile(const wchar_t* path, const wchar_t* text, size_t length) = 0;
    virtual int getLastError() = 0;
    virtual std::wstring getErrorText(int error) = 0;
    virtual bool isErrorOfKind(int error, FileErrorKind kind) = 0;
};

} // namespace cpplib
