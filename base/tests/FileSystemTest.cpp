/*
 * Exercises the platform's file system object against real files and compares the results with
 * what plain POSIX calls see. The fixture fetches the object before a test body runs and gives the
 * test a scratch folder. Tests build their input with POSIX calls or small helpers, act through
 * the wide-string interface, then check the disk with narrow-string calls, so a fault in the
 * tested code cannot hide itself. Failures are read through getLastError right after the failing
 * call, either as a raw errno value or through its portable kind.
 */
#include "base/PlatformFactory.h"
#include "base/UnicodeConversions.h"
#include "base/posix/PosixFileSystem.h"
#include "base/testing/ScratchFolder.h"
#include "base/testing/UnprivilegedUser.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

using cpplib::FileStream;
using cpplib::TCRefPtr;

namespace {

// Gives an empty string both for an empty file and for one that cannot be opened, so a test that
// needs a file to be absent asks exists() instead.
std::string readWholeFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream content;
    content << in.rdbuf();
    return content.str();
}

// Replaces earlier content. The temporary stream is destroyed at the end of the statement, which
// flushes and closes the file, so the next line of a test already sees the data on disk.
void writeWholeFile(const std::string& path, const std::string& content)
{
    std::ofstream(path, std::ios::binary) << content;
}

// Follows symbolic links. The mask keeps the set-user, set-group and sticky bits besides the nine
// permission bits, so a stray special bit makes a comparison fail. A missing file gives 0, because
// the status starts zeroed.
mode_t permissionsOf(const std::string& path)
{
    struct stat status = {};
    stat(path.c_str(), &status);
    return status.st_mode & 07777;
}

// Uses lstat, so a symbolic link counts as existing even when its target is gone, and a link left
// behind by a deletion is noticed.
bool exists(const std::string& path)
{
    struct stat status;
    return lstat(path.c_str(), &status) == 0;
}

std::wstring widePath(const std::string& path) { return utf8ToWString(path.c_str()); }

using cpplib::FileErrorKind;
using cpplib::OpenAccess;
using cpplib::OpenDisposition;

// Googletest builds a new fixture object for each test, so no test sees the files of another.
class FileSystemTest : public testing::Test {
protected:
    void SetUp() override
    {
        // A failed ASSERT in SetUp keeps the test body from running, so the bodies use fs without
        // checking it.
        fs = GetPlatform()->getFileSystem();
        ASSERT_TRUE(fs);
    }

    std::string path(const std::string& name) const { return m_root + "/" + name; }
    std::wstring wpath(const std::string& name) const { return widePath(path(name)); }
    bool kind(int error, FileErrorKind k) { return fs->isErrorOfKind(error, k); }
    // Fixes the share mode and both option arguments at None, leaving access and disposition as
    // the only things a test varies. Opening one file twice through here is still expected to
    // succeed, which the lock tests depend on.
    TCRefPtr<FileStream> openFile(const std::wstring& path, OpenAccess access, OpenDisposition disposition)
    {
        return fs->openStream(path.c_str(), access, cpplib::OpenShare::None, disposition, cpplib::OpenOptions::None,
                              cpplib::OpenOptions::None);
    }

    TCRefPtr<cpplib::FileSystem> fs;
    ScratchFolder m_scratch;
    // Initialized from m_scratch, so it must stay declared after it: members are initialized in
    // the order of their declaration.
    std::string m_root = m_scratch.path().string();
};

} // namespace

TEST_F(FileSystemTest, OpenStreamDispositions)
{
    writeWholeFile(path("existing"), "old content");
    // One row of the table: how a file is opened and what must follow. An empty afterOpen means
    // that the file exists without content, while null means that the open must not have created
    // it.
    struct Case {
        const char* name;
        OpenAccess access;
        OpenDisposition disposition;
        bool opens;
        FileErrorKind errorKind; // when it fails
        const char* afterOpen;   // content right after opening, null when the file is absent
    };
    // "existing" is present before each row and "new" is not, so a disposition can be tried on
    // both states. CreateAlways and TruncateExisting empty a present file, OpenAlways keeps its
    // content, and only the rows that may create a file leave a "new" behind. The error kind in
    // rows that open is a filler that is not checked.
    const Case cases[] = {
        {"existing", OpenAccess::ReadWrite, OpenDisposition::CreateAlways, true, FileErrorKind{}, ""},
        {"existing", OpenAccess::ReadWrite, OpenDisposition::CreateNew, false, FileErrorKind::Exists, "old content"},
        {"new", OpenAccess::ReadWrite, OpenDisposition::CreateNew, true, FileErrorKind{}, ""},
        {"existing", OpenAccess::ReadWrite, OpenDisposition::OpenAlways, true, FileErrorKind{}, "old content"},
        {"new", OpenAccess::ReadWrite, OpenDisposition::OpenAlways, true, FileErrorKind{}, ""},
        {"existing", OpenAccess::Read, OpenDisposition::OpenExisting, true, FileErrorKind{}, "old content"},
        {"new", OpenAccess::Read, OpenDisposition::OpenExisting, false, FileErrorKind::NotFound, nullptr},
        {"existing", OpenAccess::ReadWrite, OpenDisposition::TruncateExisting, true, FileErrorKind{}, ""},
        {"new", OpenAccess::ReadWrite, OpenDisposition::TruncateExisting, false, FileErrorKind::NotFound, nullptr},
        // A disposition without a name opens an existing file.
        {"existing", OpenAccess::Read, static_cast<OpenDisposition>(99), true, FileErrorKind{}, "old content"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " disposition " + std::to_string(int(c.disposition)));
        // Puts both names back to their starting state, since the row before may have created
        // "new" or emptied "existing". On a row where "new" is absent the unlink fails, and that
        // is ignored.
        unlink(path("new").c_str());
        writeWholeFile(path("existing"), "old content");
        TCRefPtr<FileStream> stream = openFile(wpath(c.name), c.access, c.disposition);
        EXPECT_EQ(bool(stream), c.opens);
        if (!c.opens) {
            EXPECT_TRUE(kind(fs->getLastError(), c.errorKind)) << fs->getLastError();
        }
        // The content is read while the stream is still open, so truncation must happen at opening
        // and not at closing.
        if (c.afterOpen) {
            EXPECT_EQ(readWholeFile(path(c.name)), c.afterOpen);
        } else {
            EXPECT_FALSE(exists(path(c.name)));
        }
    }

    // Read-only access refuses writes.
    TCRefPtr<FileStream> reader = openFile(wpath("existing"), OpenAccess::Read, OpenDisposition::OpenExisting);
    ASSERT_TRUE(reader);
    size_t done = 0;
    // EBADF is what POSIX write reports for a descriptor not open for writing, so opening succeeds
    // and the refusal comes with the write itself.
    EXPECT_FALSE(reader->write("x", 1, done));
    EXPECT_EQ(reader->getLastError(), EBADF);
}

// Follows one stream through its life. The steps build on each other, because the position and
// size left by one are the starting point of the next.
TEST_F(FileSystemTest, StreamReadsWritesAndSeeks)
{
    TCRefPtr<FileStream> stream = openFile(wpath("data"), OpenAccess::ReadWrite, OpenDisposition::CreateNew);
    ASSERT_TRUE(stream);
    EXPECT_TRUE(stream->isAtEnd()); // empty file
    size_t done = 0;
    ASSERT_TRUE(stream->write("0123456789", 10, done));
    EXPECT_EQ(done, 10u);
    EXPECT_EQ(stream->getSize(), 10);
    // Writing moved the position to 10, which equals the size, so the stream is at its end again
    // without a read having hit it.
    EXPECT_TRUE(stream->isAtEnd());

    EXPECT_EQ(stream->seek(4), 4);
    EXPECT_FALSE(stream->isAtEnd());
    // The zeroed buffer is longer than the data, so the 6 bytes read from offset 4 are followed by
    // a terminator and can be compared as a C string.
    char buffer[16] = {};
    ASSERT_TRUE(stream->read(buffer, 16, done));
    EXPECT_EQ(done, 6u); // one read, no retry
    EXPECT_STREQ(buffer, "456789");
    // Reading at the end succeeds with a count of 0. Callers have to look at the count to notice
    // the end, not at the return value.
    ASSERT_TRUE(stream->read(buffer, 16, done));
    EXPECT_EQ(done, 0u);

    // A position beyond the 10 bytes is allowed and counts as being at the end. A negative one is
    // refused with -1 and EINVAL.
    EXPECT_EQ(stream->seek(100), 100);
    EXPECT_TRUE(stream->isAtEnd());
    EXPECT_EQ(stream->seek(-1), -1);
    EXPECT_EQ(stream->getLastError(), EINVAL);

    // Shrinks the file while the position is still far behind the new end. Only the first three
    // bytes, "012", remain.
    EXPECT_TRUE(stream->setSize(3));
    EXPECT_EQ(stream->getSize(), 3);
    EXPECT_TRUE(stream->flush());
    EXPECT_EQ(readWholeFile(path("data")), "012");

    stream->close();
    // A closed stream claims to be at its end, so a loop that runs until isAtEnd() stops, while
    // reads and size queries report failure.
    EXPECT_TRUE(stream->isAtEnd());
    EXPECT_FALSE(stream->read(buffer, 1, done));
    EXPECT_EQ(stream->getLastError(), EBADF);
    EXPECT_EQ(stream->getSize(), -1);
    stream->close(); // a second close does nothing
}

// Positioned calls take their own offset. The seek to 2 sets a marker that the plain read further
// down must find unchanged.
TEST_F(FileSystemTest, PositionedReadsAndWritesLeaveThePositionAlone)
{
    TCRefPtr<FileStream> stream = openFile(wpath("data"), OpenAccess::ReadWrite, OpenDisposition::CreateNew);
    ASSERT_TRUE(stream);
    size_t done = 0;
    ASSERT_TRUE(stream->write("0123456789", 10, done));
    ASSERT_EQ(stream->seek(2), 2);

    ASSERT_TRUE(stream->writeAt(6, "ab", 2, done));
    EXPECT_EQ(done, 2u);
    // Past the end the file grows, with a hole of zeros.
    ASSERT_TRUE(stream->writeAt(12, "z", 1, done));
    char buffer[16] = {};
    ASSERT_TRUE(stream->readAt(5, buffer, 16, done));
    // After the two writes the file is "012345ab89", zeros at offsets 10 and 11, and "z" at 12, 13
    // bytes in all. Reading from 5 therefore gives 8 bytes. The length is passed to the expected
    // string because it would otherwise end at the first zero.
    EXPECT_EQ(std::string(buffer, done), std::string("5ab89\0\0z", 8));
    ASSERT_TRUE(stream->readAt(13, buffer, 16, done));
    EXPECT_EQ(done, 0u);

    // The stream's own position did not move.
    ASSERT_TRUE(stream->read(buffer, 3, done));
    EXPECT_EQ(std::string(buffer, done), "234");

    EXPECT_FALSE(stream->readAt(-1, buffer, 1, done));
    EXPECT_EQ(stream->getLastError(), EINVAL);
    stream->close();
    EXPECT_FALSE(stream->readAt(0, buffer, 1, done));
    EXPECT_EQ(stream->getLastError(), EBADF);
    EXPECT_FALSE(stream->writeAt(0, "x", 1, done));
    EXPECT_EQ(stream->getLastError(), EBADF);
}

// The core counts time in units of 100 nanoseconds since 1601, in which 116444736000000000 is the
// start of 1970. Setting keeps microseconds on disk, while the getters cut the result to whole
// seconds.
TEST_F(FileSystemTest, StreamTimesInCoreUnits)
{
    TCRefPtr<FileStream> stream = openFile(wpath("timed"), OpenAccess::ReadWrite, OpenDisposition::CreateAlways);
    ASSERT_TRUE(stream);
    // The added 12345670 units are 1.234567 seconds, so the stamp is 1700000001 seconds and 234567
    // microseconds after the start of 1970.
    const uint64_t stamp = 133444736000000000ull + 12345670; // 2023-11-14 22:13:21.234567
    ASSERT_TRUE(stream->setTimes(stamp));
    uint64_t modified = 0, accessed = 0, changed = 0;
    ASSERT_TRUE(stream->getModificationTime(modified));
    ASSERT_TRUE(stream->getAccessTime(accessed));
    ASSERT_TRUE(stream->getStatusChangeTime(changed));
    EXPECT_EQ(modified, 133444736010000000ull); // whole seconds only
    EXPECT_EQ(accessed, 133444736010000000ull);
    // The system sets the status change time itself when the times are changed, so it shows the
    // present and not the stamp.
    EXPECT_GT(changed, modified);

    struct stat status;
    stat(path("timed").c_str(), &status);
    EXPECT_EQ(status.st_mtim.tv_sec, 1700000001);
    EXPECT_EQ(status.st_mtim.tv_nsec, 234567000); // microseconds kept
}

// Both streams belong to one process and must still exclude each other. Classic per-process record
// locks from fcntl would let the second lock succeed, so the lock has to belong to the open file.
TEST_F(FileSystemTest, StreamLockIsExclusiveAcrossDescriptors)
{
    TCRefPtr<FileStream> first = openFile(wpath("locked"), OpenAccess::ReadWrite, OpenDisposition::OpenAlways);
    TCRefPtr<FileStream> second = openFile(wpath("locked"), OpenAccess::ReadWrite, OpenDisposition::OpenAlways);
    ASSERT_TRUE(first && second);
    EXPECT_TRUE(first->lock());
    EXPECT_FALSE(second->lock()); // at once, without waiting
    EXPECT_EQ(second->getLastError(), EWOULDBLOCK);
    EXPECT_TRUE(first->unlock());
    EXPECT_TRUE(second->lock());
    second->close(); // closing drops the lock
    EXPECT_TRUE(first->lock());
}

TEST_F(FileSystemTest, SharedStreamLocksExcludeOnlyTheExclusiveOne)
{
    TCRefPtr<FileStream> writer = openFile(wpath("shared"), OpenAccess::ReadWrite, OpenDisposition::OpenAlways);
    TCRefPtr<FileStream> reader = openFile(wpath("shared"), OpenAccess::Read, OpenDisposition::OpenExisting);
    TCRefPtr<FileStream> other = openFile(wpath("shared"), OpenAccess::Read, OpenDisposition::OpenExisting);
    ASSERT_TRUE(writer && reader && other);
    EXPECT_TRUE(reader->lockShared());
    EXPECT_TRUE(other->lockShared());
    EXPECT_FALSE(writer->lock());
    EXPECT_EQ(writer->getLastError(), EWOULDBLOCK);
    // Both shared holders must let go before the exclusive lock can be had; one remaining reader
    // would be enough to refuse it.
    reader->close();
    other->close();
    EXPECT_TRUE(writer->lock());
    TCRefPtr<FileStream> late = openFile(wpath("shared"), OpenAccess::Read, OpenDisposition::OpenExisting);
    EXPECT_FALSE(late->lockShared());
}

TEST_F(FileSystemTest, CopyKeepsDataTimesAttributesAndTheOwnersPartOfTheMode)
{
    writeWholeFile(path("source"), "wallet bytes");
    chmod(path("source").c_str(), 0640);
    // The first entry is the access time and the second the modification time. They differ, and
    // the second has a nanosecond part, so swapped or rounded times show up in the copies.
    const struct timespec times[2] = {{1600000000, 0}, {1650000000, 500}};
    utimensat(AT_FDCWD, path("source").c_str(), times, 0);
    // Not every file system takes user attributes. The result is remembered so that the attribute
    // check is left out where the source never got one.
    const bool xattrs = setxattr(path("source").c_str(), "user.kestrin", "v1", 2, 0) == 0;

    writeWholeFile(path("target"), "precious");
    // Without permission to overwrite, an existing target makes the copy fail and keeps its
    // content.
    EXPECT_FALSE(fs->copyFile(wpath("source").c_str(), wpath("target").c_str(), false));
    EXPECT_TRUE(kind(fs->getLastError(), FileErrorKind::Exists));
    EXPECT_EQ(readWholeFile(path("target")), "precious");

    ASSERT_TRUE(fs->copyFile(wpath("source").c_str(), wpath("target").c_str(), true));
    utimensat(AT_FDCWD, path("source").c_str(), times, 0); // reading the source moved its access time
    ASSERT_TRUE(fs->copyFile(wpath("source").c_str(), wpath("fresh").c_str(), false));
    for (const char* copy : {"target", "fresh"}) {
        SCOPED_TRACE(copy);
        struct stat status; // before reading, which moves the access time
        stat(path(copy).c_str(), &status);
        EXPECT_EQ(status.st_mtim.tv_sec, 1650000000);
        EXPECT_EQ(status.st_mtim.tv_nsec, 500);
        EXPECT_EQ(status.st_atim.tv_sec, 1600000000);
        EXPECT_EQ(readWholeFile(path(copy)), "wallet bytes");
        // A copy is its user's alone, whatever the source lets the group read.
        EXPECT_EQ(permissionsOf(path(copy)), 0600u);
        if (xattrs) {
            char value[8] = {};
            // getxattr returns the length of the value, 2, and adds no terminator; the zeroed
            // array supplies it.
            EXPECT_EQ(getxattr(path(copy).c_str(), "user.kestrin", value, sizeof value), 2);
            EXPECT_STREQ(value, "v1");
        }
    }
    // No temporary file is left beside the target.
    EXPECT_EQ(std::system(("test $(ls -A '" + m_root + "' | wc -l) -eq 3").c_str()), 0);

    EXPECT_FALSE(fs->copyFile(wpath("missing").c_str(), wpath("other").c_str(), true));
    EXPECT_TRUE(kind(fs->getLastError(), FileErrorKind::NotFound));
    EXPECT_FALSE(exists(path("other")));

    // A folder is no valid source even with overwriting allowed, and the failure must not leave an
    // empty target behind.
    mkdir(path("folder").c_str(), 0755);
    EXPECT_FALSE(fs->copyFile(wpath("folder").c_str(), wpath("other").c_str(), true));
    EXPECT_FALSE(exists(path("other")));
}

TEST_F(FileSystemTest, MoveRenamesAndReplaces)
{
    writeWholeFile(path("a"), "A");
    writeWholeFile(path("b"), "B");
    // Unlike copyFile, moveFile has no overwrite flag: the present "b" is replaced and ends up
    // with the content of "a".
    EXPECT_TRUE(fs->moveFile(wpath("a").c_str(), wpath("b").c_str()));
    EXPECT_FALSE(exists(path("a")));
    EXPECT_EQ(readWholeFile(path("b")), "A");

    EXPECT_FALSE(fs->moveFile(wpath("a").c_str(), wpath("c").c_str()));
    EXPECT_TRUE(kind(fs->getLastError(), FileErrorKind::NotFound));
}

// rename cannot cross file systems, so this move has to copy the data and remove the source
// afterwards. The test needs two different devices and is skipped without them.
TEST_F(FileSystemTest, MoveAcrossFileSystemsCopiesThenRemoves)
{
    struct stat here, there;
    stat(m_root.c_str(), &here);
    // The order of the conditions matters: the device number of /dev/shm is only meaningful once
    // stat has succeeded. Equal numbers would mean one file system, where a plain rename works.
    if (stat("/dev/shm", &there) != 0 || there.st_dev == here.st_dev || access("/dev/shm", W_OK) != 0)
        GTEST_SKIP() << "no second writable file system at /dev/shm";
    const ScratchFolder elsewhere("/dev/shm");
    const std::string other = elsewhere.path().string();

    writeWholeFile(path("wallet"), "cross-device");
    // A mode that new files do not normally get. A move has to keep it whole, whereas copyFile
    // gives its copy 0600 whatever the source has.
    chmod(path("wallet").c_str(), 0604);
    const std::string target = other + "/wallet";
    const bool moved = fs->moveFile(wpath("wallet").c_str(), widePath(target).c_str());
    EXPECT_TRUE(moved);
    EXPECT_EQ(readWholeFile(target), "cross-device");
    EXPECT_EQ(permissionsOf(target), 0604u);
    EXPECT_FALSE(exists(path("wallet")));
}

// The tree holds a nested folder, a read-only file, links to a file and to a folder outside, and a
// second name of an outside file. Everything inside must go, and everything the links lead to must
// keep its content.
TEST_F(FileSystemTest, DeleteRemovesTreesWithoutFollowingLinks)
{
    mkdir(path("tree").c_str(), 0755);
    mkdir(path("tree/sub").c_str(), 0755);
    writeWholeFile(path("tree/sub/file"), "x");
    writeWholeFile(path("tree/readonly"), "y");
    chmod(path("tree/readonly").c_str(), 0444);
    writeWholeFile(path("outside"), "must survive");
    symlink(path("outside").c_str(), path("tree/link").c_str());
    mkdir(path("outsideFolder").c_str(), 0755);
    writeWholeFile(path("outsideFolder/keep"), "k");
    symlink(path("outsideFolder").c_str(), path("tree/folderLink").c_str());
    // A second name of a file: overwriting the data would destroy it under that name too.
    writeWholeFile(path("shared"), "shared data");
    link(path("shared").c_str(), path("tree/sharedLink").c_str());

    EXPECT_TRUE(fs->deleteFile(wpath("tree").c_str()));
    EXPECT_FALSE(exists(path("tree")));
    EXPECT_EQ(readWholeFile(path("outside")), "must survive");
    EXPECT_EQ(readWholeFile(path("outsideFolder/keep")), "k");
    EXPECT_EQ(readWholeFile(path("shared")), "shared data");

    EXPECT_TRUE(fs->deleteFile(wpath("outside").c_str()));
    EXPECT_FALSE(exists(path("outside")));
    // A second deletion fails with NotFound, so deleting a missing file is not counted as success.
    EXPECT_FALSE(fs->deleteFile(wpath("outside").c_str()));
    EXPECT_TRUE(kind(fs->getLastError(), FileErrorKind::NotFound));
}

TEST_F(FileSystemTest, SecureDeleteOverwritesBeforeUnlinking)
{
    writeWholeFile(path("secret"), "top secret");
    // Keep the data reachable through an open descriptor to see what became of it.
    const int fd = open(path("secret").c_str(), O_RDONLY);
    ASSERT_GE(fd, 0);
    EXPECT_TRUE(fs->deleteFile(wpath("secret").c_str()));
    char data[16] = {};
    // An unlinked file lives on until its last descriptor is closed. Getting all 10 bytes shows
    // that the file was overwritten in place and not shortened, and the comparison below that
    // every byte became zero.
    EXPECT_EQ(pread(fd, data, sizeof data, 0), 10);
    close(fd);
    EXPECT_EQ(std::string(data, 10), std::string(10, '\0'));
}

TEST_F(FileSystemTest, CreateDirectoryPathMakesMissingParents)
{
    EXPECT_TRUE(fs->createDirectoryPath(wpath("one/two/three").c_str()));
    struct stat status;
    ASSERT_EQ(stat(path("one/two/three").c_str(), &status), 0);
    EXPECT_TRUE(S_ISDIR(status.st_mode));
    EXPECT_TRUE(fs->createDirectoryPath(wpath("one/two").c_str())); // exists already
    EXPECT_TRUE(fs->isDirectory(wpath("one").c_str()));

    // A regular file in the way is an error both as the last part of the path and as a parent,
    // although an existing folder is fine.
    writeWholeFile(path("file"), "");
    EXPECT_FALSE(fs->createDirectoryPath(wpath("file").c_str()));
    EXPECT_FALSE(fs->createDirectoryPath(wpath("file/below").c_str()));

    // Missing parents are made elsewhere, but not for an absent volume under /Volumes, where macOS
    // mounts its disks. The call must fail with ENOENT and create nothing.
    EXPECT_FALSE(fs->createDirectoryPath(L"/Volumes/kestrin-missing-volume"));
    EXPECT_EQ(fs->getLastError(), ENOENT);
    EXPECT_FALSE(exists("/Volumes/kestrin-missing-volume"));

    EXPECT_TRUE(fs->createDirectory(wpath("plain").c_str()));
    // createDirectory fails on a folder that is already there, in contrast to createDirectoryPath
    // above.
    EXPECT_FALSE(fs->createDirectory(wpath("plain").c_str()));
    EXPECT_TRUE(kind(fs->getLastError(), FileErrorKind::Exists));
    EXPECT_TRUE(fs->removeDirectory(wpath("plain").c_str()));
    EXPECT_FALSE(fs->isDirectory(wpath("plain").c_str()));
}

TEST_F(FileSystemTest, LongPathsAreRefusedNotCut)
{
    // "<root>/victim/./././...": cut at 1023 bytes this would name the folder "victim" itself.
    mkdir(path("victim").c_str(), 0755);
    writeWholeFile(path("victim/wallet.wlt"), "keep me");
    std::string longPath = path("victim");
    // Each "/." adds two bytes without changing which folder is meant, so the path passes the
    // limit while any cut of the added part still names "victim".
    while (longPath.size() <= static_cast<size_t>(kMaxPathBytes) + 8)
        longPath += "/.";
    longPath += "/x";
    const std::wstring wide = widePath(longPath);

    EXPECT_FALSE(fs->deleteFile(wide.c_str()));
    EXPECT_TRUE(kind(fs->getLastError(), FileErrorKind::BadName));
    EXPECT_EQ(fs->getLastError(), ENAMETOOLONG);
    EXPECT_FALSE(openFile(wide, OpenAccess::ReadWrite, OpenDisposition::CreateAlways));
    EXPECT_EQ(fs->getLastError(), ENAMETOOLONG);
    EXPECT_FALSE(fs->fileExists(wide.c_str()));
    EXPECT_FALSE(fs->createDirectoryPath(wide.c_str()));
    // Here only the target is too long. The source is fine, so the refusal has to come from
    // checking the second path as well.
    EXPECT_FALSE(fs->copyFile(wpath("victim/wallet.wlt").c_str(), wide.c_str(), true));
    EXPECT_EQ(fs->getLastError(), ENAMETOOLONG);
    EXPECT_EQ(readWholeFile(path("victim/wallet.wlt")), "keep me");

    // File objects keep such a path as given; the operations on them must not work on a cut one.
    const TCRefPtr<cpplib::File> longFile = fs->makeFile(wide.c_str());
    const TCRefPtr<cpplib::File> wallet = fs->makeFile(wpath("victim/wallet.wlt").c_str());
    EXPECT_FALSE(fs->deleteFileObject(longFile));
    EXPECT_FALSE(fs->copyFileObject(wallet, longFile, true));
    // With the overlong path as source, the existing wallet is the target that a wrongly cut move
    // would replace.
    EXPECT_FALSE(fs->moveFileObject(longFile, wallet));
    EXPECT_EQ(fs->getFileSize(longFile), -1);
    EXPECT_EQ(readWholeFile(path("victim/wallet.wlt")), "keep me");
}

namespace {
// Builds the expected name separately from the tested code. The tm fields are used raw: years
// count from 1900 and months from 0. Prefix "WLT", 2023-11-14 22:13:20 UTC and counter 7 give
// "WLT12310142213200007.tmp".
std::wstring tempName(const std::wstring& folder, const wchar_t* prefix, time_t when, int counter)
{
    struct tm utc;
    gmtime_r(&when, &utc);
    wchar_t name[64];
    swprintf(name, 64, L"%ls%02d%02d%02d%02d%02d%02d%04d.tmp", prefix, utc.tm_year, utc.tm_mon, utc.tm_mday,
             utc.tm_hour, utc.tm_min, utc.tm_sec, counter);
    return folder + L"/" + name;
}
} // namespace

TEST_F(FileSystemTest, TempFileNameWithCounterMakesNoFile)
{
    // The clock may tick between the call and the check, so the name may carry the second from
    // just before or just after.
    const time_t before = std::time(nullptr);
    const std::wstring name = fs->makeTempFileName(widePath(m_root).c_str(), L"WLT", 7);
    const time_t after = std::time(nullptr);
    EXPECT_TRUE(name == tempName(widePath(m_root), L"WLT", before, 7) ||
                name == tempName(widePath(m_root), L"WLT", after, 7));
    EXPECT_FALSE(fs->fileExists(name.c_str()));

    // A folder so long that the name would not fit in 260 characters is refused.
    const std::wstring deep = L"/" + std::wstring(250, L'd');
    wchar_t result[platformlibposix::PosixFileSystem::kTempNameSize];
    EXPECT_FALSE(fs->makeTempFileName(deep.c_str(), L"WLT", 1, result));
    EXPECT_EQ(fs->getLastError(), ENAMETOOLONG);
}

TEST_F(FileSystemTest, ReadOnlyFlag)
{
    writeWholeFile(path("file"), "x");
    chmod(path("file").c_str(), 0664);
    EXPECT_TRUE(fs->setReadOnly(wpath("file").c_str(), true));
    // Read-only clears all write bits, 0664 to 0444. Turning it off gives back only the owner's,
    // so the group's write permission is not restored.
    EXPECT_EQ(permissionsOf(path("file")), 0444u);
    // Root may write whatever the mode bits say, so the question is asked as an ordinary user.
    asUnprivilegedUser(m_root, [&] { EXPECT_TRUE(fs->isReadOnly(wpath("file").c_str())); });
    EXPECT_TRUE(fs->setReadOnly(wpath("file").c_str(), false));
    EXPECT_EQ(permissionsOf(path("file")), 0644u); // writable for its owner, not for everyone
    EXPECT_FALSE(fs->isReadOnly(wpath("file").c_str()));

    EXPECT_FALSE(fs->isReadOnly(wpath("missing").c_str()));
    // For a missing file the flag counts as set successfully, but no file may appear.
    EXPECT_TRUE(fs->setReadOnly(wpath("missing").c_str(), true));
    EXPECT_FALSE(exists(path("missing")));

    // The system refuses to change this mode: the failure is reported.
    EXPECT_FALSE(fs->setReadOnly(L"/proc/self/status", true));
    EXPECT_EQ(fs->getLastError(), EPERM);
}

TEST_F(FileSystemTest, TimesOfPathsInCoreUnits)
{
    writeWholeFile(path("file"), "x");
    const struct timespec times[2] = {{0, 0}, {1700000000, 999999999}};
    utimensat(AT_FDCWD, path("file").c_str(), times, 0);
    uint64_t modified = 0, accessed = 0, changed = 0;
    ASSERT_TRUE(fs->getModificationTime(wpath("file").c_str(), modified));
    ASSERT_TRUE(fs->getAccessTime(wpath("file").c_str(), accessed));
    ASSERT_TRUE(fs->getStatusChangeTime(wpath("file").c_str(), changed));
    // The fraction of .999999999 is cut off, not rounded up to the next second. The access time of
    // 0 gives the offset between 1601 and 1970 itself.
    EXPECT_EQ(modified, 133444736000000000ull);
    EXPECT_EQ(accessed, 116444736000000000ull);
    EXPECT_GT(changed, modified);
    EXPECT_FALSE(fs->getModificationTime(wpath("missing").c_str(), modified));
}

TEST_F(FileSystemTest, PathsResolveAndSplit)
{
    mkdir(path("dir").c_str(), 0755);
    writeWholeFile(path("dir/file"), "");
    symlink(path("dir").c_str(), path("alias").c_str());
    // The link, the ".." and the "." all have to disappear. The comparison also relies on the
    // scratch folder's own path having no links in it.
    EXPECT_EQ(fs->getFullPath(wpath("alias/../dir/./file").c_str()), wpath("dir/file"));
    EXPECT_EQ(fs->getFullPath(wpath("missing").c_str()), L"");
    EXPECT_TRUE(kind(fs->getLastError(), FileErrorKind::NotFound));
    wchar_t small[8];
    EXPECT_FALSE(fs->getFullPath(wpath("dir/file").c_str(), small, 8));

    EXPECT_EQ(fs->parentFolderPath(L"/a/b/c.wlt"), L"/a/b");
    // A trailing slash is ignored when the parent is sought, yet the file name part of the same
    // path is empty. The two functions do not split such a path at the same place.
    EXPECT_EQ(fs->parentFolderPath(L"/a/b/"), L"/a");
    EXPECT_EQ(fs->parentFolderPath(L"name"), L".");
    EXPECT_STREQ(fs->fileNamePart(L"/a/b/"), L"");
    EXPECT_STREQ(fs->fileNamePart(L"plain"), L"plain");

    wchar_t buffer[32] = L"/a";
    EXPECT_STREQ(fs->appendPath(buffer, L"b"), L"/a/b");
    std::wstring text = L"/a/";
    // A slash that is already there is not doubled, so both forms of appendPath arrive at the same
    // path.
    fs->appendPath(text, L"b");
    EXPECT_EQ(text, L"/a/b");

    const char* tmpdir = std::getenv("TMPDIR");
    // An empty TMPDIR is treated like an unset one.
    EXPECT_EQ(fs->getTempFolderPath(), widePath(tmpdir && *tmpdir ? tmpdir : "/tmp"));
    wchar_t tiny[2];
    EXPECT_FALSE(fs->getTempFolderPath(2, tiny));
}

TEST_F(FileSystemTest, TextFilesAreUtf16)
{
    const std::wstring text = L"line\n\u00E9\U0001F600";
    // The count is in UTF-16 units, not wide characters: five for "line\n", one for the accented
    // letter and two for the surrogate pair make 8, or 16 bytes in little-endian order without a
    // byte order mark.
    EXPECT_EQ(fs->writeTextFile(wpath("text").c_str(), text.c_str(), 8), 8u);
    EXPECT_EQ(readWholeFile(path("text")), std::string("l\0i\0n\0e\0\n\0\xE9\0=\xD8\0\xDE", 16));
    EXPECT_EQ(fs->readTextFile(wpath("text").c_str()), text);

    EXPECT_EQ(fs->writeTextFile(wpath("text").c_str(), L"ab", 100), 2u); // never past the text
    EXPECT_EQ(fs->readTextFile(wpath("text").c_str()), L"ab");

    // A long text crosses the reader's chunks; a pair split across them still decodes.
    std::wstring longText;
    // Every third character needs a pair: 200 pairs and 400 single units make the 800 units passed
    // below.
    for (int i = 0; i < 600; ++i)
        longText += i % 3 ? L"x" : L"\U0001F600";
    fs->writeTextFile(wpath("long").c_str(), longText.c_str(), 800);
    EXPECT_EQ(fs->readTextFile(wpath("long").c_str()), longText);

    EXPECT_EQ(fs->readTextFile(wpath("missing").c_str()), L"");
    EXPECT_TRUE(kind(fs->getLastError(), FileErrorKind::NotFound));
}

TEST_F(FileSystemTest, SizesErrorsAndKinds)
{
    writeWholeFile(path("sized"), "12345");
    EXPECT_EQ(fs->getFileSize(fs->makeFile(wpath("sized").c_str())), 5);
    EXPECT_EQ(fs->getFileSize(fs->makeFile(wpath("missing").c_str())), -1);

    const std::pair<int, FileErrorKind> matches[] = {
        {EBUSY, FileErrorKind::Busy},          {ENOENT, FileErrorKind::NotFound},
        {EACCES, FileErrorKind::AccessDenied}, {ENOMEM, FileErrorKind::OutOfMemory},
        {EDQUOT, FileErrorKind::DiskFull},     {ENOSPC, FileErrorKind::DiskFull},
        {EEXIST, FileErrorKind::Exists},       {ENAMETOOLONG, FileErrorKind::BadName},
        {EISDIR, FileErrorKind::BadName}};
    for (const auto& [error, k] : matches) {
        // Tries the kinds numbered 0 to 9 and not just the expected one, so an error that also
        // matched a second kind would fail.
        for (int other = 0; other <= 9; ++other)
            EXPECT_EQ(kind(error, FileErrorKind(other)), FileErrorKind(other) == k) << error << " " << other;
    }
    EXPECT_EQ(fs->getErrorText(ENOENT), L"No such file or directory");
    EXPECT_EQ(fs->getOpenOption(0), cpplib::OpenOptions::None);
}

TEST_F(FileSystemTest, FileAndFolderObjects)
{
    mkdir(path("folder").c_str(), 0755);
    writeWholeFile(path("folder/file.wlt"), "data");

    TCRefPtr<cpplib::Folder> folder = fs->makeFolder(wpath("folder/../folder").c_str());
    wchar_t buffer[1024];
    ASSERT_TRUE(folder->getPath(buffer, 1024));
    EXPECT_EQ(std::wstring(buffer), wpath("folder")); // resolved when it exists
    ASSERT_TRUE(folder->getName(buffer, 1024));
    EXPECT_STREQ(buffer, L"folder");
    // Four characters hold three letters and the terminator. A name that is cut is still written,
    // but the call returns false.
    EXPECT_FALSE(folder->getName(buffer, 4)); // cut
    EXPECT_STREQ(buffer, L"fol");
    EXPECT_TRUE(folder->exists());
    EXPECT_TRUE(folder->childExists(L"file.wlt"));
    EXPECT_FALSE(folder->childExists(L"other"));

    TCRefPtr<cpplib::File> file = folder->getChildFile(L"file.wlt");
    file->getPath(buffer, 1024);
    EXPECT_EQ(std::wstring(buffer), wpath("folder/file.wlt"));
    file->getParentFolder()->getPath(buffer, 1024);
    EXPECT_EQ(std::wstring(buffer), wpath("folder"));
    EXPECT_TRUE(file->exists());

    // The path cannot be resolved while the file is missing, so the object must work once the copy
    // has created it.
    TCRefPtr<cpplib::File> copy = folder->getChildFile(L"copy.wlt"); // does not exist yet: kept as given
    EXPECT_TRUE(fs->copyFileObject(file, copy, false));
    EXPECT_EQ(readWholeFile(path("folder/copy.wlt")), "data");
    TCRefPtr<cpplib::File> moved = fs->makeFile(wpath("moved.wlt").c_str());
    EXPECT_TRUE(fs->moveFileObject(copy, moved));
    EXPECT_TRUE(moved->exists());
    EXPECT_FALSE(copy->exists());
    EXPECT_TRUE(fs->deleteFileObject(moved));
    EXPECT_FALSE(moved->exists());
    EXPECT_TRUE(file->remove());
    EXPECT_FALSE(file->exists());

    // A file object without a folder reports "/" as its parent, whereas parentFolderPath answers
    // "." for a bare name.
    fs->makeFile(L"bare")->getParentFolder()->getPath(buffer, 1024);
    EXPECT_STREQ(buffer, L"/");
    fs->makeFile(L"/bare-at-root")->getParentFolder()->getPath(buffer, 1024);
    EXPECT_STREQ(buffer, L"/");

    // Here the file is really created, empty, unlike makeTempFileName with a counter of 7, which
    // only forms a name.
    TCRefPtr<cpplib::File> temp = fs->makeTempFile(folder, L"WLT", 0);
    ASSERT_TRUE(temp);
    EXPECT_TRUE(temp->exists());
    EXPECT_EQ(fs->getFileSize(temp), 0);
    temp->getName(buffer, 1024);
    EXPECT_EQ(std::wstring(buffer).substr(0, 3), L"WLT");

    TCRefPtr<cpplib::Folder> tempFolder = fs->getTempFolder();
    ASSERT_TRUE(tempFolder);
    EXPECT_TRUE(tempFolder->exists());
}
