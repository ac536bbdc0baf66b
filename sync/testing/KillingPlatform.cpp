/*
 * Wraps the platform's file system so that the process can be killed at a chosen file operation
 * and file access can be watched. Calls go on to the base file system; writes, deletes, renames,
 * flushes and similar calls first pass through a Counter, which raises SIGKILL when its count
 * reaches killAt. Streams opened here come back as CountingStream, so what is done through them
 * counts together with the file system's own calls. They all share g_counter, which the
 * KillingPlatform constructor resets.
 */
#include "sync/testing/KillingPlatform.h"

#include <csignal>

namespace synctesting {

namespace {

using cpplib::File;
using cpplib::FileStream;
using cpplib::FileSystem;
using cpplib::Folder;
using cpplib::OpenAccess;
using cpplib::OpenDisposition;
using cpplib::OpenOptions;
using cpplib::OpenShare;
using cpplib::TCRefPtr;

// Holds the count and the rules of what counts. Take one write, one flush and one rename: with
// both flags clear that makes 3, with flushesOnly alone 1, and with renamesToo as well 2.
struct Counter {
    uint64_t calls = 0;
    KillingPlatform::Watcher watcher;
    // 0 means the process is not killed; otherwise the number of the counted call to die at,
    // starting from 1.
    uint64_t killAt = 0;
    bool flushesOnly = false;
    // Matters only when flushesOnly is set; otherwise renames count anyway.
    bool renamesToo = false;

    void count()
    {
        ++calls;
        // Callers count before they call the base, so with killAt 3 two counted operations have
        // been passed on and the third has not begun. SIGKILL cannot be caught, so no destructor
        // or handler gets to tidy up.
        if (killAt != 0 && calls == killAt)
            std::raise(SIGKILL);
    }
    void mutating()
    {
        if (!flushesOnly)
            count();
    }
    void flushing() { count(); }
    void seen(KillingPlatform::Seen what, const wchar_t* path)
    {
        if (watcher && path)
            watcher(what, path);
    }
    void renaming()
    {
        if (!flushesOnly || renamesToo)
            count();
    }
};

// A stream that counts into the counter of the file system that opened it. It keeps only a
// reference, so the counter must outlive the stream.
class CountingStream : public FileStream {
public:
    CountingStream(TCRefPtr<FileStream> base, Counter& counter, std::wstring path)
        : m_base(std::move(base)), m_counter(counter), m_path(std::move(path))
    {}

    bool read(void* buffer, size_t length, size_t& done) override { return m_base->read(buffer, length, done); }
    bool write(const void* buffer, size_t length, size_t& done) override
    {
        m_counter.mutating();
        const bool wrote = m_base->write(buffer, length, done);
        // A wallet's header lies at the start: writing it is the commit, the blocks before it count
        // for nothing until then.
        if (m_position == 0 && done != 0)
            m_counter.seen(KillingPlatform::Seen::Written, m_path.c_str());
        // Moves by the bytes written, not by those asked for. After 16 bytes written at 0 the
        // position is 16, so the next write is not reported until a seek goes back to 0.
        m_position += int64_t(done);
        return wrote;
    }
    int64_t seek(int64_t offset) override { return m_position = m_base->seek(offset); }
    bool isAtEnd() override { return m_base->isAtEnd(); }
    int64_t getSize() override { return m_base->getSize(); }
    bool setSize(int64_t length) override
    {
        // A change of length counts like a write but is not reported to the watcher.
        m_counter.mutating();
        return m_base->setSize(length);
    }
    bool getModificationTime(uint64_t& time) override { return m_base->getModificationTime(time); }
    bool getStatusChangeTime(uint64_t& time) override { return m_base->getStatusChangeTime(time); }
    bool getAccessTime(uint64_t& time) override { return m_base->getAccessTime(time); }
    bool setTimes(const uint64_t& time) override
    {
        m_counter.mutating();
        return m_base->setTimes(time);
    }
    bool lock() override { return m_base->lock(); }
    bool lockShared() override { return m_base->lockShared(); }
    bool unlock() override { return m_base->unlock(); }
    bool flush() override
    {
        // Counted whatever the flags say, and before the base flush: dying here leaves the earlier
        // writes passed on but this flush not done.
        m_counter.flushing();
        return m_base->flush();
    }
    void close() override { m_base->close(); }
    int getLastError() override { return m_base->getLastError(); }

private:
    TCRefPtr<FileStream> m_base;
    Counter& m_counter;
    std::wstring m_path;
    int64_t m_position = 0;
};

// Forwards each call to the base with its arguments and result unchanged, except that opened
// streams are wrapped. Queries, temporary names and the creation of folders do not count, so they
// do not shift the call at which killAt strikes.
class CountingFileSystem : public FileSystem {
public:
    CountingFileSystem(TCRefPtr<FileSystem> base, Counter& counter) : m_base(std::move(base)), m_counter(counter) {}

    TCRefPtr<FileStream> openStream(const wchar_t* path, OpenAccess access, OpenShare share,
                                    OpenDisposition disposition, OpenOptions option1, OpenOptions option2) override
    {
        // A std::wstring cannot be made from null, hence the empty text; the base still gets the
        // path as it came.
        return wrap(m_base->openStream(path, access, share, disposition, option1, option2), path ? path : L"", access);
    }
    TCRefPtr<FileStream> openStreamForFile(const TCRefPtr<File>& file, OpenAccess access, OpenShare share,
                                           OpenDisposition disposition, OpenOptions option1,
                                           OpenOptions option2) override
    {
        wchar_t path[4096] = {};
        // Without a file or its path the watcher is given an empty string; the open itself still
        // goes to the base.
        if (!file || !file->getPath(path, 4096))
            path[0] = 0;
        return wrap(m_base->openStreamForFile(file, access, share, disposition, option1, option2), path, access);
    }
    OpenOptions getOpenOption(int which) override { return m_base->getOpenOption(which); }
    TCRefPtr<File> makeFile(const wchar_t* path) override { return m_base->makeFile(path); }
    TCRefPtr<Folder> makeFolder(const wchar_t* path) override { return m_base->makeFolder(path); }
    bool copyFileObject(const TCRefPtr<File>& source, const TCRefPtr<File>& target, bool overwrite) override
    {
        m_counter.mutating();
        return m_base->copyFileObject(source, target, overwrite);
    }
    bool moveFileObject(const TCRefPtr<File>& source, const TCRefPtr<File>& target) override
    {
        // Follows the rename rule, not that of other changes, so it can count even when
        // flushesOnly is set.
        m_counter.renaming();
        return m_base->moveFileObject(source, target);
    }
    bool deleteFileObject(const TCRefPtr<File>& file) override
    {
        m_counter.mutating();
        return m_base->deleteFileObject(file);
    }
    TCRefPtr<Folder> getTempFolder() override { return m_base->getTempFolder(); }
    TCRefPtr<File> makeTempFile(const TCRefPtr<Folder>& folder, const wchar_t* prefix, int counter) override
    {
        return m_base->makeTempFile(folder, prefix, counter);
    }
    bool copyFile(const wchar_t* fromPath, const wchar_t* toPath, bool overwrite) override
    {
        // Reported before the copy is tried, so the watcher hears of the read even when the copy
        // fails or the process is killed at the count that follows.
        m_counter.seen(KillingPlatform::Seen::Read, fromPath);
        m_counter.mutating();
        return m_base->copyFile(fromPath, toPath, overwrite);
    }
    bool moveFile(const wchar_t* fromPath, const wchar_t* toPath) override
    {
        m_counter.renaming();
        const bool moved = m_base->moveFile(fromPath, toPath);
        // Told only after a successful move, since only then does toPath have the new content. On
        // failure nothing runs between the base call and the caller's getLastError.
        if (moved)
            m_counter.seen(KillingPlatform::Seen::Written, toPath);
        return moved;
    }
    bool deleteFile(const wchar_t* path) override
    {
        m_counter.mutating();
        return m_base->deleteFile(path);
    }
    bool fileExists(const wchar_t* path) override { return m_base->fileExists(path); }
    bool createDirectory(const wchar_t* path) override { return m_base->createDirectory(path); }
    bool createDirectoryPath(const wchar_t* path) override { return m_base->createDirectoryPath(path); }
    bool removeDirectory(const wchar_t* path) override
    {
        m_counter.mutating();
        return m_base->removeDirectory(path);
    }
    bool isDirectory(const wchar_t* path) override { return m_base->isDirectory(path); }
    bool isReadOnly(const wchar_t* path) override { return m_base->isReadOnly(path); }
    bool setReadOnly(const wchar_t* path, bool readOnly) override
    {
        m_counter.mutating();
        return m_base->setReadOnly(path, readOnly);
    }
    bool getModificationTime(const wchar_t* path, uint64_t& time) override
    {
        return m_base->getModificationTime(path, time);
    }
    bool getStatusChangeTime(const wchar_t* path, uint64_t& time) override
    {
        return m_base->getStatusChangeTime(path, time);
    }
    bool getAccessTime(const wchar_t* path, uint64_t& time) override { return m_base->getAccessTime(path, time); }
    bool getTempFolderPath(uint32_t size, wchar_t* buffer) override { return m_base->getTempFolderPath(size, buffer); }
    bool makeTempFileName(const wchar_t* folderPath, const wchar_t* prefix, int counter, wchar_t* result) override
    {
        return m_base->makeTempFileName(folderPath, prefix, counter, result);
    }
    bool getFullPath(const wchar_t* path, wchar_t* buffer, int size) override
    {
        return m_base->getFullPath(path, buffer, size);
    }
    wchar_t* ensureTrailingSlash(wchar_t* path) override { return m_base->ensureTrailingSlash(path); }
    void ensureTrailingSlash(std::wstring& path) override { m_base->ensureTrailingSlash(path); }
    wchar_t* appendPath(wchar_t* path, const wchar_t* component) override
    {
        return m_base->appendPath(path, component);
    }
    const wchar_t* fileNamePart(const wchar_t* path) override { return m_base->fileNamePart(path); }
    std::wstring parentFolderPath(const wchar_t* path) override { return m_base->parentFolderPath(path); }
    std::wstring getTempFolderPath() override { return m_base->getTempFolderPath(); }
    std::wstring makeTempFileName(const wchar_t* folderPath, const wchar_t* prefix, int counter) override
    {
        return m_base->makeTempFileName(folderPath, prefix, counter);
    }
    std::wstring getFullPath(const wchar_t* path) override { return m_base->getFullPath(path); }
    void appendPath(std::wstring& path, const wchar_t* component) override { m_base->appendPath(path, component); }
    int64_t getFileSize(TCRefPtr<File> file) override { return m_base->getFileSize(file); }
    std::wstring readTextFile(const wchar_t* path) override { return m_base->readTextFile(path); }
    size_t writeTextFile(const wchar_t* path, const wchar_t* text, size_t length) override
    {
        // One count for the whole text, however long; a kill here comes before any of it is
        // written.
        m_counter.mutating();
        return m_base->writeTextFile(path, text, length);
    }
    int getLastError() override { return m_base->getLastError(); }
    std::wstring getErrorText(int error) override { return m_base->getErrorText(error); }
    bool isErrorOfKind(int error, cpplib::FileErrorKind kind) override { return m_base->isErrorOfKind(error, kind); }

private:
    TCRefPtr<FileStream> wrap(TCRefPtr<FileStream> stream, std::wstring path, OpenAccess access)
    {
        // A failed open stays null instead of becoming a wrapper around nothing, so the caller can
        // still test for it.
        if (!stream)
            return stream;
        // Any access other than Write is taken as reading, and is reported once at the open, not
        // at each read.
        if (access != OpenAccess::Write)
            m_counter.seen(KillingPlatform::Seen::Read, path.c_str());
        return TCRefPtr<FileStream>(new CountingStream(std::move(stream), m_counter, std::move(path)));
    }

    TCRefPtr<FileSystem> m_base;
    Counter& m_counter;
};

// One for the whole process: making another KillingPlatform restarts the count for an earlier one
// too, and streams still open go on counting into it.
Counter g_counter;

} // namespace

// Wraps the platform that GetPlatform returns at this moment and keeps it as the base.
KillingPlatform::KillingPlatform(uint64_t killAt, Counted counted) : m_base(GetPlatform())
{
    // Filled by position, so the order of Counter's fields matters. The empty second value drops
    // an earlier watcher, so watch has to be called after construction.
    g_counter = Counter{0, {}, killAt, counted != Counted::Changes, counted == Counted::FlushesAndRenames};
    m_files = TCRefPtr<FileSystem>(new CountingFileSystem(m_base->getFileSystem(), g_counter));
}

cpplib::TCRefPtr<cpplib::FileSystem> KillingPlatform::getFileSystem() { return m_files; }

// Includes flushes, whatever the name says, and leaves out the calls that the chosen mode passes
// over.
uint64_t KillingPlatform::mutatingCalls() const { return g_counter.calls; }

void KillingPlatform::watch(Watcher watcher) { g_counter.watcher = std::move(watcher); }

} // namespace synctesting
