/*
 * Carries out file and folder operations as POSIX calls on paths converted from wide text. Most
 * path methods hand their system call as a lambda to onPath, which converts the path, runs the
 * call and stores errno in m_lastError; code that works on a temporary's descriptor stores it
 * itself. Methods taking file objects first look for a PosixTemporaryFile and otherwise fall back
 * to the method that takes a path. Streams, folders and moves made here sync the parent folder,
 * and a failed sync fails the operation. Since one method may call several others, m_lastError
 * reflects the last of them and has to be read before the next call.
 */
#include "base/posix/PosixFileSystem.h"

#include "base/CoreTime.h"
#include "base/FolderSync.h"
#include "base/PathUtils.h"
#include "base/UnicodeConversions.h"
#include "base/WideText.h"
#include "base/posix/Descriptor.h"
#include "base/posix/FileCopy.h"
#include "base/posix/PosixFile.h"
#include "base/posix/PosixFileStream.h"
#include "base/posix/PosixFolder.h"
#include "base/posix/PosixItemPath.h"
#include "base/posix/PosixTemporaryFile.h"
#include "base/posix/TemporaryNames.h"
#include "base/posix/TemporaryPlace.h"
#include "base/posix/TreeRemoval.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <cwchar>
#include <fcntl.h>
#include <iterator>
#include <libgen.h>
#include <memory>
#include <unistd.h>

namespace platformlibposix {

namespace {

// Paths as the system gives them back are at most this long in characters.
constexpr int kLongPath = kMaxPathBytes + 1;
// Wallets, exports and everything else the program writes are its user's alone, whatever the
// umask; a file that is replaced passes its own mode on to the replacement.
constexpr mode_t kFileMode = 0600;
// A folder needs the execute bit before its owner can enter it, hence 0700 where files get 0600.
constexpr mode_t kFolderMode = 0700;

// The result is also read back by openSynced, which looks at O_CREAT and O_EXCL to choose its
// steps. Write with CreateAlways, for example, gives O_WRONLY, O_CREAT, O_TRUNC, O_NOFOLLOW and
// O_CLOEXEC.
int openFlags(cpplib::OpenAccess access, cpplib::OpenDisposition disposition)
{
    using cpplib::OpenAccess;
    using cpplib::OpenDisposition;
    int flags = access == OpenAccess::ReadWrite ? O_RDWR : access == OpenAccess::Write ? O_WRONLY : O_RDONLY;
    switch (disposition) {
    // O_NOFOLLOW makes the open fail when the last part of the path is a symbolic link; without it
    // O_TRUNC would empty the file the link points to.
    case OpenDisposition::CreateAlways: flags |= O_CREAT | O_TRUNC | O_NOFOLLOW; break;
    case OpenDisposition::CreateNew: flags |= O_CREAT | O_EXCL; break;
    case OpenDisposition::OpenAlways: flags |= O_CREAT; break;
    // Without O_CREAT a missing file stays an error (ENOENT) instead of being made.
    case OpenDisposition::TruncateExisting: flags |= O_TRUNC; break;
    default: break; // OpenExisting and anything else: open an existing file
    }
    // Keeps the descriptor from being inherited by a program started through exec.
    return flags | O_CLOEXEC;
}

// Closes a descriptor after a failed step, keeping the step's errno.
int failAfter(int fd)
{
    const int error = errno;
    close(fd);
    errno = error;
    return -1;
}

// Opens as `flags` say. A file the call creates is first made exclusively, so that the call
// knows it made it and syncs its folder; a creation that cannot be made durable is undone.
int openSynced(const char* path, int flags)
{
    // Without O_CREAT no folder entry can appear, so there is nothing to sync.
    if (!(flags & O_CREAT))
        return open(path, flags);
    const int fd = open(path, flags | O_EXCL, kFileMode);
    // EEXIST is a failure only for a caller that asked for O_EXCL itself. Otherwise the existing
    // file is opened with the remaining flags, so O_TRUNC and O_NOFOLLOW still apply. O_CREAT is
    // dropped, so a file that vanishes between the two calls gives an error rather than a new file
    // whose folder was not synced.
    if (fd < 0)
        return errno == EEXIST && !(flags & O_EXCL) ? open(path, flags & ~O_CREAT) : -1;
    if (cpplib::syncParentFolder(path))
        return fd;
    // unlink and close may change errno, and the caller should see why the sync failed.
    const int error = errno;
    unlink(path);
    close(fd);
    errno = error;
    return -1;
}

// The replacement of an existing file of this user takes that file's permissions, never those of
// the temporary it was written in (another user's file could make it public); nothing is changed
// through a link.
bool takeReplacedMode(const char* from, const char* to)
{
    struct stat replaced;
    // With nothing at the target, something other than a regular file, or another user's file,
    // there is no mode to take; that is no error and the move goes on.
    if (lstat(to, &replaced) != 0 || !S_ISREG(replaced.st_mode) || replaced.st_uid != geteuid())
        return true;
    // The mask keeps the nine permission bits and drops set-user-ID, set-group-ID and sticky:
    // 0100644 becomes 0644. EOPNOTSUPP is accepted because some systems cannot change a mode
    // without following links; the source then keeps the mode it has.
    return fchmodat(AT_FDCWD, from, replaced.st_mode & 0777, AT_SYMLINK_NOFOLLOW) == 0 || errno == EOPNOTSUPP;
}

// Compares the text before the last slash and resolves nothing: "/a/x" and "/a/y" both give "/a".
// Two spellings of one folder count as different, which costs moveFile only a second sync.
bool sameFolder(const char* a, const char* b)
{
    const char* slashA = std::strrchr(a, '/');
    const char* slashB = std::strrchr(b, '/');
    const size_t lengthA = slashA ? static_cast<size_t>(slashA - a) : 0;
    const size_t lengthB = slashB ? static_cast<size_t>(slashB - b) : 0;
    return lengthA == lengthB && std::strncmp(a, b, lengthA) == 0;
}

bool copyIntoBuffer(const std::wstring& text, wchar_t* buffer, int size)
{
    // The size includes the terminator, so a buffer of 260 takes at most 259 characters. A longer
    // text is refused whole and the buffer stays untouched, because a shortened path would name
    // something else.
    if (!buffer || size <= 0 || text.size() >= static_cast<size_t>(size))
        return false;
    std::wmemcpy(buffer, text.c_str(), text.size() + 1);
    return true;
}

} // namespace

// Runs the call only when the path is non-null and converts; a result of 0 means success. Lambdas
// that need a second path convert it inside the call, so that its error is recorded here too.
template <class Call>
bool PosixFileSystem::onPath(const wchar_t* path, Call call)
{
    std::string utf8;
    // Successful system calls do not reset errno, so an older error would otherwise be stored as
    // this operation's.
    errno = 0;
    const bool ok = path && wideToPath(path, utf8) && call(utf8.c_str()) == 0;
    // Neither the conversion nor the call has run for a null path, so the error is set by hand.
    if (!path)
        errno = EINVAL;
    m_lastError = errno;
    return ok;
}

// A null file gives an empty string, so callers can use c_str() without a test of their own.
std::wstring PosixFileSystem::pathOf(const cpplib::TCRefPtr<cpplib::File>& file)
{
    return file ? getItemPath(file) : std::wstring();
}

// The share mode and both options are accepted for the interface but have no effect here.
cpplib::TCRefPtr<cpplib::FileStream> PosixFileSystem::openStream(const wchar_t* path, cpplib::OpenAccess access,
                                                                 cpplib::OpenShare, cpplib::OpenDisposition disposition,
                                                                 cpplib::OpenOptions, cpplib::OpenOptions)
{
    // Stays -1 when onPath refuses the path and never runs the lambda, so the test below covers
    // that case as well.
    int fd = -1;
    onPath(path, [&](const char* p) {
        fd = openSynced(p, openFlags(access, disposition));
        return fd < 0 ? -1 : 0;
    });
    if (fd < 0)
        return nullptr;
    return new PosixFileStream(fd);
}

void PosixFileSystem::replaceTemporaryNamePart(std::string (*namePart)())
{
    // The qualified name picks the namespace's function; unqualified, it would find this member
    // and recurse without end. The next method does the same.
    platformlibposix::replaceTemporaryNamePart(namePart);
}

void PosixFileSystem::useNamedTemporariesOnly(bool namedOnly) { platformlibposix::useNamedTemporariesOnly(namedOnly); }

cpplib::TCRefPtr<cpplib::FileStream>
PosixFileSystem::openStreamForFile(const cpplib::TCRefPtr<cpplib::File>& file, cpplib::OpenAccess access,
                                   cpplib::OpenShare share, cpplib::OpenDisposition disposition,
                                   cpplib::OpenOptions option1, cpplib::OpenOptions option2)
{
    // A temporary is only ever reached through the descriptor that made it.
    if (auto* temporary = dynamic_cast<PosixTemporaryFile*>(file.get())) {
        // This branch bypasses onPath, so it clears and stores errno itself. Of the arguments only
        // the disposition matters here, and only for whether the content is emptied.
        errno = 0;
        int fd = temporary->duplicate();
        const bool truncates = disposition == cpplib::OpenDisposition::CreateAlways ||
                               disposition == cpplib::OpenDisposition::TruncateExisting;
        // failAfter closes the duplicate and returns -1, so a failed truncation takes the same
        // exit as a failed duplication, with its own errno.
        if (fd >= 0 && truncates && ftruncate(fd, 0) != 0)
            fd = failAfter(fd);
        m_lastError = errno;
        if (fd < 0)
            return nullptr;
        return new PosixFileStream(fd);
    }
    return openStream(pathOf(file).c_str(), access, share, disposition, option1, option2);
}

cpplib::OpenOptions PosixFileSystem::getOpenOption(int) { return cpplib::OpenOptions::None; }

cpplib::TCRefPtr<cpplib::File> PosixFileSystem::makeFile(const wchar_t* path) { return new PosixFile(path); }

cpplib::TCRefPtr<cpplib::Folder> PosixFileSystem::makeFolder(const wchar_t* path) { return new PosixFolder(path); }

bool PosixFileSystem::copyFileObject(const cpplib::TCRefPtr<cpplib::File>& source,
                                     const cpplib::TCRefPtr<cpplib::File>& target, bool overwrite)
{
    // A temporary is only ever read and written through its descriptor.
    auto* temporarySource = dynamic_cast<PosixTemporaryFile*>(source.get());
    auto* temporaryTarget = dynamic_cast<PosixTemporaryFile*>(target.get());
    // With no temporary involved, both sides have ordinary paths and copyFile does all the work,
    // error recording included.
    if (!temporarySource && !temporaryTarget)
        return copyFile(pathOf(source).c_str(), pathOf(target).c_str(), overwrite);
    std::string sourcePath;
    std::string targetPath;
    errno = 0;
    // Holds -1 when the source is a temporary or its path is refused; both copy branches below are
    // then reached only if a temporary supplies the descriptor.
    Descriptor opened(temporarySource || !wideToPath(pathOf(source).c_str(), sourcePath)
                          ? -1
                          : open(sourcePath.c_str(), O_RDONLY | O_CLOEXEC));
    // Borrowed from the temporary or from opened, which must therefore stay in scope until the
    // copy is done.
    const int from = temporarySource ? temporarySource->descriptor() : opened.get();
    bool ok = false;
    // The overwrite flag is not consulted for a temporary target; it matters only where the target
    // is a path.
    if (from >= 0 && temporaryTarget)
        ok = copyContentAndMetadata(from, temporaryTarget->descriptor(), CopiedMode::OwnerOnly);
    else if (from >= 0 && wideToPath(pathOf(target).c_str(), targetPath))
        ok = copyOpenFile(from, targetPath.c_str(), overwrite, CopiedMode::OwnerOnly);
    m_lastError = errno;
    return ok;
}

bool PosixFileSystem::moveFileObject(const cpplib::TCRefPtr<cpplib::File>& source,
                                     const cpplib::TCRefPtr<cpplib::File>& target)
{
    auto* temporary = dynamic_cast<PosixTemporaryFile*>(source.get());
    if (!temporary)
        return moveFile(pathOf(source).c_str(), pathOf(target).c_str());
    // onPath converts the target path here, while the source is moved by the temporary itself and
    // needs no path.
    return onPath(pathOf(target).c_str(), [&](const char* to) {
        return temporary->putInPlaceOf(to, PosixTemporaryFile::Placement::ReplaceKeepingItsMode) ? 0 : -1;
    });
}

bool PosixFileSystem::deleteFileObject(const cpplib::TCRefPtr<cpplib::File>& file)
{
    auto* temporary = dynamic_cast<PosixTemporaryFile*>(file.get());
    if (!temporary)
        return deleteFile(pathOf(file).c_str());
    // Cleared by hand, as discard is called without onPath.
    errno = 0;
    const bool discarded = temporary->discard();
    m_lastError = errno;
    return discarded;
}

cpplib::TCRefPtr<cpplib::Folder> PosixFileSystem::getTempFolder() { return makeFolder(getTempFolderPath().c_str()); }

cpplib::TCRefPtr<cpplib::File> PosixFileSystem::makeTempFile(const cpplib::TCRefPtr<cpplib::Folder>& folder,
                                                             const wchar_t* prefix, int counter)
{
    if (!folder)
        return nullptr;
    // A positive counter only composes a name and wraps it in a file object; nothing is created on
    // disk. With zero or less a real temporary is made below.
    if (counter > 0) {
        const std::wstring name = makeTempFileName(getItemPath(folder).c_str(), prefix, counter);
        return name.empty() ? nullptr : makeFile(name.c_str());
    }
    cpplib::TCRefPtr<cpplib::File> made;
    onPath(getItemPath(folder).c_str(), [&](const char* p) {
        made = PosixTemporaryFile::make(p, wideToUtf8String(prefix ? prefix : L""));
        return made ? 0 : -1;
    });
    return made;
}

// The stat call makes a missing source fail before the copy is started. It follows links, so a
// link to an existing file passes.
bool PosixFileSystem::copyFile(const wchar_t* fromPath, const wchar_t* toPath, bool overwrite)
{
    std::string to;
    return onPath(fromPath, [&](const char* from) {
        struct stat status;
        if (stat(from, &status) != 0 || !wideToPath(toPath, to))
            return -1;
        return copyFileWithMetadata(from, to.c_str(), overwrite, CopiedMode::OwnerOnly) ? 0 : -1;
    });
}

bool PosixFileSystem::moveFile(const wchar_t* fromPath, const wchar_t* toPath)
{
    std::string to;
    return onPath(fromPath, [&](const char* from) {
        struct stat status;
        if (stat(from, &status) != 0 || !wideToPath(toPath, to))
            return -1;
        // Done before the rename, so that the file never appears under the target name with the
        // wrong permissions.
        if (!takeReplacedMode(from, to.c_str()))
            return -1;
        // Both folders are synced, or a power cut could bring back the old name, or none.
        if (rename(from, to.c_str()) == 0)
            return cpplib::syncParentFolder(to.c_str()) &&
                           (sameFolder(from, to.c_str()) || cpplib::syncParentFolder(from))
                       ? 0
                       : -1;
        // Another file system: copy, then remove the source once the copy is complete.
        if (errno != EXDEV || !S_ISREG(status.st_mode))
            return -1;
        // The copy's folder entry is synced before the source is removed; in the other order a
        // power cut could lose both names.
        if (!copyFileWithMetadata(from, to.c_str(), true, CopiedMode::Whole) || !cpplib::syncParentFolder(to.c_str()))
            return -1;
        // A false result from this step means that the copy is already in place at the target,
        // even though the move as a whole is reported as failed.
        return unlink(from) == 0 && cpplib::syncParentFolder(from) ? 0 : -1;
    });
}

bool PosixFileSystem::deleteFile(const wchar_t* path)
{
    // unlink runs only when removeTree returns false, and its result then decides the outcome.
    return onPath(path, [](const char* p) { return removeTree(p) ? 0 : unlink(p); });
}

// stat follows links, so a link whose target is gone counts as missing, while a folder counts as
// existing. False also covers failures such as a parent that may not be searched; getLastError
// tells them apart.
bool PosixFileSystem::fileExists(const wchar_t* path)
{
    struct stat status;
    return onPath(path, [&](const char* p) { return stat(p, &status); });
}

bool PosixFileSystem::createDirectory(const wchar_t* path)
{
    return onPath(path,
                  [](const char* p) { return mkdir(p, kFolderMode) == 0 && cpplib::syncParentFolder(p) ? 0 : -1; });
}

// Works upwards until a folder exists, then creates on the way back. With only "/a" present,
// "/a/b/c" recurses to "/a/b" and then "/a", which returns true; "/a/b" is made next and "/a/b/c"
// last.
bool PosixFileSystem::createDirectoryPath(const wchar_t* path)
{
    if (fileExists(path)) {
        if (isDirectory(path))
            return true;
        // The stat calls succeeded, so errno holds no reason for the refusal and one is set by
        // hand.
        m_lastError = ENOTDIR;
        return false;
    }
    // A name that is too long can't be made whatever its parents are. Stopping here avoids
    // creating parent folders that would then be left behind.
    if (m_lastError == ENAMETOOLONG)
        return false;
    const std::wstring parent = parentFolderPath(path);
    if (parent.empty())
        return false;
    // For "/Volumes/Disk/a" with no such volume the recursion reaches "/Volumes/Disk" and stops
    // here. The error is set by hand because parentFolderPath has overwritten the one from
    // fileExists.
    if (parent == L"/Volumes") { // a volume is mounted, never made
        m_lastError = ENOENT;
        return false;
    }
    if (!createDirectoryPath(parent.c_str()))
        return false;
    // After a failure the stored error has to be compared before isDirectory is called, since that
    // call replaces it.
    if (createDirectory(path))
        return true;
    // Someone else may have made it meanwhile; what counts is that the folder is there.
    return m_lastError == EEXIST && isDirectory(path);
}

// rmdir removes an empty folder only, so a folder with content is left as it is and the call
// fails.
bool PosixFileSystem::removeDirectory(const wchar_t* path)
{
    return onPath(path, [](const char* p) { return rmdir(p); });
}

bool PosixFileSystem::isDirectory(const wchar_t* path)
{
    struct stat status;
    // The mode is read only after a successful stat, since status is not filled in otherwise.
    return onPath(path, [&](const char* p) { return stat(p, &status); }) && S_ISDIR(status.st_mode);
}

bool PosixFileSystem::isReadOnly(const wchar_t* path)
{
    if (onPath(path, [](const char* p) { return access(p, W_OK); }))
        return false;
    // A missing file is not read-only, but any other failure counts as read-only, including a path
    // that is refused.
    return m_lastError != ENOENT;
}

bool PosixFileSystem::setReadOnly(const wchar_t* path, bool readOnly)
{
    struct stat status;
    // A missing file counts as success, since there is nothing to change.
    if (!onPath(path, [&](const char* p) { return stat(p, &status); }))
        return m_lastError == ENOENT;
    // Making a file writable again gives write access to its owner only, never to everyone.
    const mode_t mode = (status.st_mode & 07777 & ~mode_t(0222)) | (readOnly ? 0 : S_IWUSR);
    // Mode 0666 becomes 0444 when set read-only and 0644 when set writable: all write bits are
    // cleared first, then the owner's alone is put back.
    return onPath(path, [&](const char* p) { return chmod(p, mode); });
}

// The function pointer picks which timestamp of the stat result is converted. Fractions of a
// second are dropped, and time is left unchanged on failure.
bool PosixFileSystem::statTime(const wchar_t* path, uint64_t& time, int64_t (*seconds)(const struct stat&))
{
    struct stat status;
    if (!onPath(path, [&](const char* p) { return stat(p, &status); }))
        return false;
    time = cpplib::coreTimeFromUnixSeconds(seconds(status));
    return true;
}

bool PosixFileSystem::getModificationTime(const wchar_t* path, uint64_t& time)
{
    return statTime(path, time, [](const struct stat& s) -> int64_t { return s.st_mtime; });
}

bool PosixFileSystem::getStatusChangeTime(const wchar_t* path, uint64_t& time)
{
    // st_ctime is the last change to the file's status, such as its mode or owner, and not its
    // creation time.
    return statTime(path, time, [](const struct stat& s) -> int64_t { return s.st_ctime; });
}

bool PosixFileSystem::getAccessTime(const wchar_t* path, uint64_t& time)
{
    return statTime(path, time, [](const struct stat& s) -> int64_t { return s.st_atime; });
}

bool PosixFileSystem::getTempFolderPath(uint32_t size, wchar_t* buffer)
{
    // An unset and an empty TMPDIR are treated alike. Whether the folder exists is not checked
    // here.
    const char* tmpdir = std::getenv("TMPDIR");
    std::wstring path = tmpdir && *tmpdir ? utf8ToWString(tmpdir) : std::wstring();
    if (path.empty())
        path = L"/tmp";
    // A cut path would name another folder.
    if (!copyIntoBuffer(path, buffer, static_cast<int>(size))) {
        m_lastError = ENAMETOOLONG;
        return false;
    }
    return true;
}

bool PosixFileSystem::makeTempFileName(const wchar_t* folderPath, const wchar_t* prefix, int counter, wchar_t* result)
{
    // Builds folder, prefix, UTC time and number. The tm fields go in raw, with years from 1900
    // and months from 0: prefix "ab", year 124, month 2, day 5, 07:08:09 and number 12 give
    // "ab12402050708090012.tmp". False means that the result does not fit in kTempNameSize with
    // its terminator.
    auto nameFor = [&](int number, std::wstring& path) {
        const time_t now = std::time(nullptr);
        struct tm utc;
        gmtime_r(&now, &utc);
        wchar_t name[kTempNameSize];
        if (formatWide(name, kTempNameSize, L"%ls%02d%02d%02d%02d%02d%02d%04d.tmp", prefix ? prefix : L"", utc.tm_year,
                       utc.tm_mon, utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec, number) < 0)
            return false;
        path = folderPath ? folderPath : L"";
        ensureTrailingSlash(path);
        path += name;
        return path.size() < static_cast<size_t>(kTempNameSize);
    };

    std::wstring path;
    // Only a name is composed here. Within one second it differs by prefix and counter alone, so
    // the caller has to vary the counter, and nothing reserves the name.
    if (counter > 0) {
        if (!nameFor(counter, path)) {
            m_lastError = ENAMETOOLONG;
            return false;
        }
        return copyIntoBuffer(path, result, kTempNameSize);
    }
    // Counter 0 reserves a new file under a name no one can guess; the caller owns it.
    if (!nameFor(0, path)) { // as long as the name it will have
        // Checked before anything is created, so that no file is left behind whose path does not
        // fit the result buffer.
        m_lastError = ENAMETOOLONG;
        return false;
    }
    const std::string utf8Prefix = wideToUtf8String(prefix ? prefix : L"");
    std::string name;
    const bool made = onPath(folderPath, [&](const char* folder) {
        const Descriptor opened(openFolder(folder));
        const Descriptor file(opened.valid() ? createNamedTemporary(opened.get(), utf8Prefix, name) : -1);
        return file.valid() ? 0 : -1;
    });
    if (!made)
        return false;
    // Rebuilt from the folder, as path still holds the trial name used to check the length.
    path = folderPath ? folderPath : L"";
    ensureTrailingSlash(path);
    path += utf8ToWString(name.c_str());
    return copyIntoBuffer(path, result, kTempNameSize);
}

bool PosixFileSystem::getFullPath(const wchar_t* path, wchar_t* buffer, int size)
{
    std::wstring resolved;
    errno = 0;
    bool ok = PosixItemPath::realPath(path, resolved);
    m_lastError = errno;
    // A path that resolves but does not fit is reported as ENAMETOOLONG, replacing the errno
    // stored just above.
    if (ok && !copyIntoBuffer(resolved, buffer, size)) {
        m_lastError = ENAMETOOLONG;
        ok = false;
    }
    return ok && !resolved.empty();
}

// The leading colons select the global function; a plain call would find this member again and
// never end.
wchar_t* PosixFileSystem::ensureTrailingSlash(wchar_t* path) { return ::ensureTrailingSlash(path); }

void PosixFileSystem::ensureTrailingSlash(std::wstring& path) { ::ensureTrailingSlash(path); }

// Works in place without knowing the buffer's size: the caller must leave room for a slash, the
// component and the terminator, and pass a non-null component.
wchar_t* PosixFileSystem::appendPath(wchar_t* path, const wchar_t* component)
{
    ::ensureTrailingSlash(path);
    std::wcscat(path, component);
    return path;
}

const wchar_t* PosixFileSystem::fileNamePart(const wchar_t* path) { return getFileNamePart(path); }

std::wstring PosixFileSystem::parentFolderPath(const wchar_t* path)
{
    std::wstring parent;
    onPath(path, [&](const char* p) {
        // dirname may write into its argument, so it gets a copy. It works on the text alone:
        // "/a/b" gives "/a", "/a" gives "/", and a bare name gives ".".
        std::string copy = p;
        parent = utf8ToWString(dirname(copy.data()));
        return parent.empty() ? -1 : 0;
    });
    return parent;
}

std::wstring PosixFileSystem::getTempFolderPath()
{
    // A temporary folder path of 260 characters or more does not fit and comes back as an empty
    // string.
    wchar_t buffer[kTempNameSize];
    return getTempFolderPath(kTempNameSize, buffer) ? buffer : L"";
}

std::wstring PosixFileSystem::makeTempFileName(const wchar_t* folderPath, const wchar_t* prefix, int counter)
{
    wchar_t buffer[kTempNameSize];
    return makeTempFileName(folderPath, prefix, counter, buffer) ? buffer : L"";
}

std::wstring PosixFileSystem::getFullPath(const wchar_t* path)
{
    wchar_t buffer[kLongPath];
    return getFullPath(path, buffer, kLongPath) ? buffer : L"";
}

void PosixFileSystem::appendPath(std::wstring& path, const wchar_t* component)
{
    ::ensureTrailingSlash(path);
    path += component ? component : L"";
}

// Measures through a stream rather than stat on a path, so a temporary is sized through its own
// descriptor. The file must be readable; -1 means that it could not be opened.
int64_t PosixFileSystem::getFileSize(cpplib::TCRefPtr<cpplib::File> file)
{
    cpplib::TCRefPtr<cpplib::FileStream> stream =
        openStreamForFile(file, cpplib::OpenAccess::Read, cpplib::OpenShare::Read,
                          cpplib::OpenDisposition::OpenExisting, cpplib::OpenOptions::None, cpplib::OpenOptions::None);
    if (!stream)
        return -1;
    const int64_t size = stream->getSize();
    stream->close();
    return size;
}

std::wstring PosixFileSystem::readTextFile(const wchar_t* path)
{
    FILE* file = nullptr;
    onPath(path, [&](const char* p) {
        // The "e" sets close-on-exec, as O_CLOEXEC does for the streams.
        file = std::fopen(p, "re");
        return file ? 0 : -1;
    });
    if (!file)
        return {};
    std::u16string units;
    char16_t chunk[511];
    size_t got = 0;
    // fread counts whole 16-bit units in the machine's byte order, so an odd last byte is dropped.
    while ((got = std::fread(chunk, sizeof(char16_t), std::size(chunk), file)) > 0)
        units.append(chunk, got);
    std::fclose(file);

    // A text that is not valid UTF-16 keeps what came before the fault.
    int count = 0;
    std::wstring text(units.size(), L'\0');
    // The extra place is the string's own terminator. One buffer place per unit is enough, as a
    // surrogate pair takes two units but becomes one 32-bit wide character.
    convertUtf16ToWide(units.c_str(), static_cast<int>(units.size()), text.data(), static_cast<int>(units.size()) + 1,
                       &count);
    text.resize(static_cast<size_t>(count));
    return text;
}

size_t PosixFileSystem::writeTextFile(const wchar_t* path, const wchar_t* text, size_t length)
{
    FILE* file = nullptr;
    onPath(path, [&](const char* p) {
        const int fd = openSynced(p, openFlags(cpplib::OpenAccess::Write, cpplib::OpenDisposition::CreateAlways));
        // Mode "w" does not truncate on fdopen; the old content was already removed by O_TRUNC in
        // the open.
        file = fd < 0 ? nullptr : fdopen(fd, "w");
        // Without a stream nothing else would close the descriptor. Once fdopen succeeds, fclose
        // does it.
        if (fd >= 0 && !file)
            failAfter(fd);
        return file ? 0 : -1;
    });
    if (!file)
        return 0;
    const std::u16string units = wideToU16String(text);
    // The text must be null-terminated, as it is converted without regard to length. The smaller
    // count wins, so a length past its end reads nothing beyond it; the result counts UTF-16
    // units.
    const size_t written = std::fwrite(units.data(), sizeof(char16_t), std::min(length, units.size()), file);
    // Buffered data may reach the file only now, so a full disk can show up here first; the whole
    // write then counts as failed.
    if (std::fclose(file) != 0)
        return 0;
    return written;
}

std::wstring PosixFileSystem::getErrorText(int error)
{
    // The array belongs to this method; the returned string is copied from it before it is freed.
    const std::unique_ptr<wchar_t[]> text(strerrorWide(error));
    return text.get();
}

bool PosixFileSystem::isErrorOfKind(int error, cpplib::FileErrorKind kind)
{
    using cpplib::FileErrorKind;
    switch (kind) {
    case FileErrorKind::Busy: return error == EBUSY;
    case FileErrorKind::NotFound: return error == ENOENT;
    case FileErrorKind::AccessDenied: return error == EACCES;
    case FileErrorKind::OutOfMemory: return error == ENOMEM;
    // An exhausted user quota counts as a full disk, since writing fails for want of space either
    // way.
    case FileErrorKind::DiskFull: return error == EDQUOT || error == ENOSPC;
    case FileErrorKind::Exists: return error == EEXIST;
    case FileErrorKind::BadName: return error == ENAMETOOLONG || error == EISDIR;
    default: return false;
    }
}

} // namespace platformlibposix
