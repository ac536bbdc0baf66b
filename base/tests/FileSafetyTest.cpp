// What the file service does against other users of the machine and against power cuts: new files
// and folders are private whatever the umask, temporaries cannot be swapped or pre-planted, and
// every name made or renamed has its folder synced.
#include "base/PlatformFactory.h"
#include "base/ReplacementFile.h"
#include "base/UnicodeConversions.h"
#include "base/UserDefaults.h"
#include "base/posix/PosixFileSystem.h"
#include "base/posix/TemporarySteps.h"
#include "base/testing/ScratchFolder.h"

#include <QStandardPaths>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <dlfcn.h>
#include <fcntl.h>
#include <fstream>
#include <gtest/gtest.h>
#include <optional>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

using cpplib::TCRefPtr;

namespace {

// Every name a file is given and every folder fsync the process makes while a recording is on, in
// order: "place <path>" (a rename or a link) and "sync <folder>". The calls still reach the system.
std::vector<std::string>* s_recording = nullptr;
// While set, every link fails as where a security policy or the file system refuses links.
bool s_linksRefused = false;

} // namespace

namespace {

// Asks /proc for the path behind a descriptor. readlink adds no terminator, so the zeroed array
// and the spare byte supply it; on failure the result is empty.
std::string folderOf(int fd)
{
    char target[PATH_MAX] = {};
    return readlink(("/proc/self/fd/" + std::to_string(fd)).c_str(), target, sizeof target - 1) > 0 ? target : "";
}

// An absolute name is recorded as it stands, a relative one behind the path of its folder.
// AT_FDCWD has no entry under /proc/self/fd, so names that come with it are expected to be
// absolute.
void recordPlacing(int folder, const char* name)
{
    if (s_recording)
        s_recording->push_back("place " + (name[0] == '/' ? std::string() : folderOf(folder) + "/") + name);
}

} // namespace

// A definition in the program comes before the C library's in symbol lookup, so the file service's
// calls land here. RTLD_NEXT finds the library's own function, which is looked up once and then
// does the work.
extern "C" int fsync(int fd)
{
    static auto real = reinterpret_cast<int (*)(int)>(dlsym(RTLD_NEXT, "fsync"));
    struct stat status;
    // Only folders are noted; syncs of file contents pass unrecorded.
    if (s_recording && fstat(fd, &status) == 0 && S_ISDIR(status.st_mode))
        s_recording->push_back("sync " + folderOf(fd));
    return real(fd);
}

extern "C" int rename(const char* from, const char* to)
{
    static auto real = reinterpret_cast<int (*)(const char*, const char*)>(dlsym(RTLD_NEXT, "rename"));
    const int result = real(from, to);
    // Noted after the call and only on success, so a folder sync further on in the list really
    // came after the new name existed.
    if (result == 0)
        recordPlacing(AT_FDCWD, to);
    return result;
}

// Only the target is recorded, as the tests ask which names appear and not which ones vanish.
extern "C" int renameat(int fromFolder, const char* from, int toFolder, const char* to)
{
    static auto real = reinterpret_cast<int (*)(int, const char*, int, const char*)>(dlsym(RTLD_NEXT, "renameat"));
    const int result = real(fromFolder, from, toFolder, to);
    if (result == 0)
        recordPlacing(toFolder, to);
    return result;
}

extern "C" int linkat(int fromFolder, const char* from, int toFolder, const char* to, int flags)
{
    static auto real = reinterpret_cast<int (*)(int, const char*, int, const char*, int)>(dlsym(RTLD_NEXT, "linkat"));
    // The refusal comes before the system is asked, so no link is made and the caller sees EPERM.
    if (s_linksRefused) {
        errno = EPERM;
        return -1;
    }
    const int result = real(fromFolder, from, toFolder, to, flags);
    if (result == 0)
        recordPlacing(toFolder, to);
    return result;
}

namespace {

// A file that cannot be opened reads as empty text, so a comparison with expected content fails
// instead of throwing.
std::string readAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream content;
    content << in.rdbuf();
    return content.str();
}

// The stream closes at the end of the statement, so the content can be read back at once. An
// existing file is emptied but keeps its mode.
void writeAll(const std::string& path, const std::string& content) { std::ofstream(path, std::ios::binary) << content; }

// lstat looks at the name itself and does not follow a link. A missing file gives 0, which none of
// the expected modes equals.
mode_t modeOf(const std::string& path)
{
    struct stat status = {};
    lstat(path.c_str(), &status);
    return status.st_mode & 07777;
}

bool isLink(const std::string& path)
{
    struct stat status = {};
    return lstat(path.c_str(), &status) == 0 && S_ISLNK(status.st_mode);
}

std::wstring W(const std::string& path) { return utf8ToWString(path.c_str()); }

std::string pathOf(const TCRefPtr<cpplib::File>& file)
{
    wchar_t buffer[1024] = {};
    file->getPath(buffer, 1024);
    return wideToUtf8String(buffer);
}

// Twelve characters, as long as the random part it replaces, so a temporary with the prefix WLT
// becomes WLTPLANTEDPLANT.tmp.
std::string fixedNamePart() { return "PLANTEDPLANT"; }

// Temporaries named from the start while it lives, as on a file system without anonymous files.
struct NamedTemporariesOnly {
    // The switch is static and holds for the whole process, so it must be turned back even when an
    // assertion leaves the test early.
    NamedTemporariesOnly() { platformlibposix::PosixFileSystem::useNamedTemporariesOnly(true); }
    ~NamedTemporariesOnly() { platformlibposix::PosixFileSystem::useNamedTemporariesOnly(false); }
};

using cpplib::OpenAccess;
using cpplib::OpenDisposition;
using cpplib::OpenOptions;
using cpplib::OpenShare;

class FileSafetyTest : public testing::Test {
protected:
    void SetUp() override
    {
        fs = GetPlatform()->getFileSystem();
        // A known, permissive mask: without it a strict mask in the environment could produce the
        // private modes by itself.
        m_umask = umask(022);
    }
    void TearDown() override
    {
        umask(m_umask);
        // The recording points at a vector local to a test, which is gone by now. A failed
        // assertion skips the test's own reset, so it is done here.
        s_recording = nullptr;
        s_linksRefused = false;
        platformlibposix::PosixFileSystem::replaceTemporaryNamePart(nullptr);
    }

    std::string path(const std::string& name) const { return m_root + "/" + name; }
    std::wstring wpath(const std::string& name) const { return W(path(name)); }
    TCRefPtr<cpplib::Folder> root() { return fs->makeFolder(W(m_root).c_str()); }
    // True only if every byte was taken and the flush succeeded. The file is opened through its
    // object and not its path, which also works for a temporary without a name.
    bool write(const TCRefPtr<cpplib::File>& file, const std::string& text)
    {
        TCRefPtr<cpplib::FileStream> stream =
            fs->openStreamForFile(file, OpenAccess::Write, OpenShare::None, OpenDisposition::TruncateExisting,
                                  OpenOptions::None, OpenOptions::None);
        size_t done = 0;
        return stream && stream->write(text.data(), text.size(), done) && done == text.size() && stream->flush();
    }

    TCRefPtr<cpplib::FileSystem> fs;
    ScratchFolder m_scratch;
    // Declared after m_scratch because it is initialized from it.
    std::string m_root = m_scratch.path().string();
    mode_t m_umask = 0;
};

} // namespace

TEST_F(FileSafetyTest, NewFilesAndFoldersAreTheOwnersAloneWhateverTheUmask)
{
    for (OpenDisposition disposition :
         {OpenDisposition::CreateAlways, OpenDisposition::CreateNew, OpenDisposition::OpenAlways}) {
        // The number in the name gives each disposition a file that does not exist yet; with an
        // existing file the mode would say nothing about creation.
        const std::string name = "new" + std::to_string(int(disposition));
        ASSERT_TRUE(fs->openStream(wpath(name).c_str(), OpenAccess::ReadWrite, OpenShare::None, disposition,
                                   OpenOptions::None, OpenOptions::None))
            << name;
        EXPECT_EQ(modeOf(path(name)), 0600u) << name;
    }
    for (bool namedOnly : {false, true}) {
        // Holds the switch for one turn of the loop only, and leaves it alone when the turn wants
        // anonymous temporaries.
        std::optional<NamedTemporariesOnly> named;
        if (namedOnly)
            named.emplace();
        TCRefPtr<cpplib::File> temporary = fs->makeTempFile(root(), L"WLT", 0);
        const std::string placed = "placed" + std::to_string(namedOnly);
        ASSERT_TRUE(temporary && fs->moveFileObject(temporary, fs->makeFile(wpath(placed).c_str()))) << placed;
        EXPECT_EQ(modeOf(path(placed)), 0600u) << placed;
    }
    // makeTempFileName returns a name whose file already exists, as its mode can be read straight
    // away.
    EXPECT_EQ(modeOf(wideToUtf8String(fs->makeTempFileName(W(m_root).c_str(), L"WLT", 0).c_str())), 0600u);
    ASSERT_GT(fs->writeTextFile(wpath("text").c_str(), L"notes", 5), 0u);
    EXPECT_EQ(modeOf(path("text")), 0600u);

    // Both levels are missing, so the folder made on the way must be as private as the last one.
    ASSERT_TRUE(fs->createDirectoryPath(wpath("data/deeper").c_str()));
    EXPECT_EQ(modeOf(path("data")), 0700u);
    EXPECT_EQ(modeOf(path("data/deeper")), 0700u);
}

TEST_F(FileSafetyTest, AReplacedFileKeepsItsModeNeverTheTemporarys)
{
    for (mode_t mode : {0640u, 0600u, 0644u}) {
        writeAll(path("wallet.wlt"), "old");
        // chmod is not subject to the umask, so the target has exactly this mode. The temporary
        // starts at 0600, which makes 0640 and 0644 the telling cases.
        chmod(path("wallet.wlt").c_str(), mode);
        TCRefPtr<cpplib::File> temporary = fs->makeTempFile(root(), L"WLT", 0);
        ASSERT_TRUE(temporary && write(temporary, "new"));
        ASSERT_TRUE(fs->moveFileObject(temporary, fs->makeFile(wpath("wallet.wlt").c_str())));
        EXPECT_EQ(readAll(path("wallet.wlt")), "new");
        EXPECT_EQ(modeOf(path("wallet.wlt")), mode);
    }
    // A plain rename over a file does the same.
    writeAll(path("other"), "other");
    ASSERT_TRUE(fs->moveFile(fs->makeTempFileName(W(m_root).c_str(), L"WLT", 0).c_str(), wpath("wallet.wlt").c_str()));
    // 0644 is left from the last turn of the loop.
    EXPECT_EQ(modeOf(path("wallet.wlt")), 0644u);
}

TEST_F(FileSafetyTest, TemporaryNamesCannotBeGuessed)
{
    TCRefPtr<cpplib::File> first = fs->makeTempFile(root(), L"WLT", 0);
    TCRefPtr<cpplib::File> second = fs->makeTempFile(root(), L"WLT", 0);
    ASSERT_TRUE(first && second);
    const std::string name = pathOf(first).substr(m_root.size() + 1);
    // Prefix, twelve random characters and extension. Asserted, because substr throws if the name
    // is shorter than the start it is given.
    ASSERT_EQ(name.size(), 3u + 12u + 4u);
    EXPECT_EQ(name.substr(0, 3), "WLT");
    EXPECT_EQ(name.substr(15), ".tmp");
    EXPECT_TRUE(std::all_of(name.begin() + 3, name.begin() + 15, [](char c) { return std::isalnum(c) != 0; }));
    EXPECT_NE(pathOf(first), pathOf(second));
}

TEST_F(FileSafetyTest, ALinkPlantedUnderEveryNameTheServiceCouldChooseIsNeverFollowed)
{
    // With a fixed part the test knows the name in advance, and drawing again gives the same taken
    // name, so no attempt can get round the link.
    platformlibposix::PosixFileSystem::replaceTemporaryNamePart(fixedNamePart);
    writeAll(path("victim"), "the victim's own file");
    writeAll(path("wallet.wlt"), "old wallet");
    ASSERT_EQ(symlink(path("victim").c_str(), path("WLTPLANTEDPLANT.tmp").c_str()), 0);

    // An anonymous temporary is refused its name when it is to be put in place, a named one at once.
    TCRefPtr<cpplib::File> anonymous = fs->makeTempFile(root(), L"WLT", 0);
    ASSERT_TRUE(anonymous && write(anonymous, "new wallet"));
    EXPECT_FALSE(fs->moveFileObject(anonymous, fs->makeFile(wpath("wallet.wlt").c_str())));
    // A new name is refused when anything already stands under it, a link included, without
    // looking at where the link leads.
    EXPECT_EQ(fs->getLastError(), EEXIST);
    EXPECT_EQ(readAll(path("wallet.wlt")), "old wallet");
    {
        NamedTemporariesOnly named;
        EXPECT_FALSE(fs->makeTempFile(root(), L"WLT", 0));
        EXPECT_EQ(fs->getLastError(), EEXIST);
    }
    // This call has no object to return, so an empty name reports the failure.
    EXPECT_TRUE(fs->makeTempFileName(W(m_root).c_str(), L"WLT", 0).empty());
    // Creating or truncating a path never writes through a link either.
    for (OpenDisposition disposition : {OpenDisposition::CreateAlways, OpenDisposition::CreateNew}) {
        // CreateAlways may normally empty an existing file; with a link under the name it has to
        // fail as CreateNew does.
        EXPECT_FALSE(fs->openStream(wpath("WLTPLANTEDPLANT.tmp").c_str(), OpenAccess::Write, OpenShare::None,
                                    disposition, OpenOptions::None, OpenOptions::None));
    }
    EXPECT_EQ(readAll(path("victim")), "the victim's own file");
    EXPECT_TRUE(isLink(path("WLTPLANTEDPLANT.tmp")));
}

TEST_F(FileSafetyTest, ALinkSwappedInAfterCreationIsNeitherWrittenNorRenamedIntoPlace)
{
    // An anonymous temporary has no name to swap until it is renamed into place.
    NamedTemporariesOnly named;
    writeAll(path("victim"), "the victim's own file");
    writeAll(path("wallet.wlt"), "old wallet");
    TCRefPtr<cpplib::File> temporary = fs->makeTempFile(root(), L"WLT", 0);
    ASSERT_TRUE(temporary);
    const std::string name = pathOf(temporary);
    // Another user moves the temporary away and leaves a link in its place.
    ASSERT_EQ(::rename(name.c_str(), path("moved").c_str()), 0);
    ASSERT_EQ(symlink(path("victim").c_str(), name.c_str()), 0);

    // The write succeeds although the name now leads elsewhere, because the file object holds on
    // to the file it made.
    ASSERT_TRUE(write(temporary, "new wallet"));
    EXPECT_EQ(readAll(path("victim")), "the victim's own file");
    EXPECT_EQ(readAll(path("moved")), "new wallet"); // written through the descriptor that made it

    EXPECT_FALSE(fs->moveFileObject(temporary, fs->makeFile(wpath("wallet.wlt").c_str())));
    // Before the rename the service compares what stands under the name with the file it made, and
    // reports ESTALE when they differ.
    EXPECT_EQ(fs->getLastError(), ESTALE);
    EXPECT_EQ(readAll(path("wallet.wlt")), "old wallet");
    EXPECT_FALSE(isLink(path("wallet.wlt")));

    // Another regular file under the name is refused the same way.
    ASSERT_EQ(unlink(name.c_str()), 0);
    writeAll(name, "someone else's");
    EXPECT_FALSE(fs->moveFileObject(temporary, fs->makeFile(wpath("wallet.wlt").c_str())));
    EXPECT_EQ(readAll(path("wallet.wlt")), "old wallet");
}

TEST_F(FileSafetyTest, EveryRenameAndCreationSyncsItsFolder)
{
    // Made before the recording starts, so its own sync does not appear among the events.
    ASSERT_TRUE(fs->createDirectory(wpath("other").c_str()));
    writeAll(path("source"), "data");
    std::vector<std::string> events;
    s_recording = &events;
    // The search for the sync starts at the event, because a sync made before the new name existed
    // would not carry that name to the disk.
    const auto expectSyncedAfter = [&](const std::string& event, const std::string& folder) {
        const auto at = std::find(events.begin(), events.end(), event);
        ASSERT_NE(at, events.end()) << event;
        EXPECT_NE(std::find(at, events.end(), "sync " + folder), events.end()) << event;
    };

    ASSERT_TRUE(fs->openStream(wpath("created").c_str(), OpenAccess::ReadWrite, OpenShare::None,
                               OpenDisposition::CreateNew, OpenOptions::None, OpenOptions::None));
    // The whole list is compared: creating a file gives one sync of its folder and no rename or
    // link.
    EXPECT_EQ(events, std::vector<std::string>{"sync " + m_root});
    events.clear();
    ASSERT_TRUE(fs->makeTempFile(root(), L"WLT", 0));
    EXPECT_EQ(events, std::vector<std::string>{}) << "an anonymous temporary adds no name to its folder";
    {
        NamedTemporariesOnly named;
        ASSERT_TRUE(fs->makeTempFile(root(), L"WLT", 0));
    }
    EXPECT_EQ(events, std::vector<std::string>{"sync " + m_root});
    events.clear();
    ASSERT_TRUE(fs->createDirectory(wpath("made").c_str()));
    EXPECT_EQ(events, std::vector<std::string>{"sync " + m_root});
    events.clear();

    // The move crosses folders, so two folders change: one gains a name and the other loses one,
    // and both need a sync.
    ASSERT_TRUE(fs->moveFile(wpath("source").c_str(), wpath("other/moved").c_str()));
    expectSyncedAfter("place " + path("other/moved"), path("other"));
    EXPECT_NE(std::find(events.begin(), events.end(), "sync " + m_root), events.end()); // the folder it left
    events.clear();

    // The copy must appear under its final name by a rename or link, followed by the sync.
    ASSERT_TRUE(fs->copyFile(wpath("other/moved").c_str(), wpath("copy").c_str(), true));
    expectSyncedAfter("place " + path("copy"), m_root);
    events.clear();
    ASSERT_TRUE(fs->copyFile(wpath("other/moved").c_str(), wpath("copy2").c_str(), false));
    // With false no placing is asked for, only that the folder is synced at some point.
    EXPECT_NE(std::find(events.begin(), events.end(), "sync " + m_root), events.end());
    events.clear();

    TCRefPtr<cpplib::File> temporary = fs->makeTempFile(root(), L"WLT", 0);
    // Cleared again, so that what follows can only come from putting the temporary in place.
    events.clear();
    ASSERT_TRUE(fs->moveFileObject(temporary, fs->makeFile(wpath("copy").c_str())));
    expectSyncedAfter("place " + path("copy"), m_root);
}

TEST_F(FileSafetyTest, AnAnonymousTemporaryHasNoNameUntilItIsPutInPlace)
{
    writeAll(path("wallet.wlt"), "old wallet");
    TCRefPtr<cpplib::File> temporary = fs->makeTempFile(root(), L"WLT", 0);
    ASSERT_TRUE(temporary && write(temporary, "new wallet"));
    EXPECT_TRUE(temporary->exists());
    // The size of "new wallet", read although no name in the folder leads to the file.
    EXPECT_EQ(fs->getFileSize(temporary), 10);
    EXPECT_EQ(m_scratch.names(), std::vector<std::string>{"wallet.wlt"});
    // A file that took the name it shows meanwhile is not its own.
    const std::string shown = pathOf(temporary);
    writeAll(shown, "someone else's");
    ASSERT_TRUE(fs->moveFileObject(temporary, fs->makeFile(wpath("wallet.wlt").c_str())));
    EXPECT_EQ(readAll(path("wallet.wlt")), "new wallet");
    // The stranger's file is neither replaced nor renamed into the target.
    EXPECT_EQ(readAll(shown), "someone else's");
    // Removed so that the listing below would show anything the service itself had left behind.
    ASSERT_EQ(unlink(shown.c_str()), 0);
    EXPECT_EQ(m_scratch.names(), std::vector<std::string>{"wallet.wlt"});

    // A missing target is the first name it is given.
    TCRefPtr<cpplib::File> exported = fs->makeTempFile(root(), L"WLT", 0);
    ASSERT_TRUE(exported && write(exported, "export"));
    ASSERT_TRUE(fs->moveFileObject(exported, fs->makeFile(wpath("export.txt").c_str())));
    EXPECT_EQ(readAll(path("export.txt")), "export");
    EXPECT_EQ(m_scratch.names(), (std::vector<std::string>{"export.txt", "wallet.wlt"}));

    // Deleted, it leaves nothing and can no longer be put in place.
    TCRefPtr<cpplib::File> dropped = fs->makeTempFile(root(), L"WLT", 0);
    ASSERT_TRUE(dropped && write(dropped, "dropped"));
    // Deleting works without a name too: the object gives up its content, so a later move has
    // nothing to place.
    EXPECT_TRUE(fs->deleteFileObject(dropped));
    EXPECT_FALSE(dropped->exists());
    EXPECT_FALSE(fs->moveFileObject(dropped, fs->makeFile(wpath("dropped").c_str())));
    EXPECT_EQ(m_scratch.names(), (std::vector<std::string>{"export.txt", "wallet.wlt"}));
}

TEST_F(FileSafetyTest, WhereLinksAreRefusedAnAnonymousTemporaryIsStillPutInPlace)
{
    writeAll(path("wallet.wlt"), "old wallet");
    ASSERT_EQ(chmod(path("wallet.wlt").c_str(), 0640), 0);
    const std::string content(200000, 'n');
    {
        // The scope ends the replacement before the folder is listed, so its own cleanup has been
        // done by then.
        ReplacementFile file(wpath("wallet.wlt").c_str());
        ASSERT_TRUE(file.file() && file.write(content.data(), content.size()));
        // Set only after the content is written, so the refusal meets the placing and nothing
        // before it.
        s_linksRefused = true;
        EXPECT_TRUE(file.replaceTarget()) << file.lastError();
    }
    // Compared as a truth value, because EXPECT_EQ would print both texts of 200000 characters on
    // a failure.
    EXPECT_TRUE(readAll(path("wallet.wlt")) == content) << "the new content is in place";
    // The other way of placing has to keep the old file's mode as well.
    EXPECT_EQ(modeOf(path("wallet.wlt")), 0640u);
    EXPECT_EQ(m_scratch.names(), std::vector<std::string>{"wallet.wlt"});
}

namespace {

// Ends the process in the instant between a temporary's taking a name and its rename into place.
void killBeforeTheRename(platformlibposix::TemporaryStep step)
{
    // Remembers that the temporary has taken its name. A Placing step without a Named step before
    // it does not end the process.
    static bool named = false;
    if (step == platformlibposix::TemporaryStep::Named)
        named = true;
    else if (step == platformlibposix::TemporaryStep::Placing && named)
        raise(SIGKILL);
}

} // namespace

TEST_F(FileSafetyTest, ATemporaryAKilledProcessLeftIsRemovedTheNextTimeOneIsMadeThere)
{
    // Killed once its replacement is written, an anonymous temporary leaves nothing. A named one
    // is left, and so is an anonymous one killed between taking a name and the rename.
    const struct {
        bool namedOnly;
        bool killedBeforeTheRename;
        // How many files besides wallet.wlt are left in the folder once the child is dead.
        size_t strayFiles;
    } cases[] = {{false, false, 0}, {true, false, 1}, {false, true, 1}};
    const std::string content(1 << 20, 'n');
    for (const auto& c : cases) {
        const std::string which = std::to_string(c.namedOnly) + std::to_string(c.killedBeforeTheRename);
        writeAll(path("wallet.wlt"), "old wallet");
        std::optional<NamedTemporariesOnly> named;
        if (c.namedOnly)
            named.emplace();
        // The child reports through this pipe that its replacement is written, so the parent does
        // not kill it too early.
        int ready[2];
        ASSERT_EQ(pipe(ready), 0);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // Set after the fork, so only the child is watched and the parent's later replacements
            // run undisturbed.
            if (c.killedBeforeTheRename)
                platformlibposix::observeTemporarySteps(killBeforeTheRename);
            ReplacementFile file(wpath("wallet.wlt").c_str());
            const char written = file.file() && file.write(content.data(), content.size()) ? 1 : 0;
            if (c.killedBeforeTheRename)
                file.replaceTarget();
            // After reporting, the child waits to be killed. Leaving the scope instead would
            // destroy the replacement and tidy up the very file the test wants left behind.
            if (::write(ready[1], &written, 1) == 1)
                for (;;)
                    pause();
            // Leaves at once, without the remaining test steps or the destructors of the copied
            // fixture, which belong to the parent.
            _exit(1);
        }
        // The child has its own copy of the switch. The parent goes back to anonymous temporaries,
        // so its own ones add no name to the counts below.
        named.reset();
        // Without this the parent would hold a write end itself, and the read would wait forever
        // if the child died before reporting.
        close(ready[1]);
        char written = 0;
        if (!c.killedBeforeTheRename) {
            EXPECT_EQ(read(ready[0], &written, 1), 1) << which;
            EXPECT_EQ(written, 1) << "the child wrote its whole replacement";
            // While its maker lives, a temporary is never taken for a stray one.
            ReplacementFile meanwhile(wpath("other").c_str());
            // wallet.wlt plus the child's temporary if it has a name: 1 in the first case, 2 in
            // the second.
            EXPECT_EQ(m_scratch.names().size(), 1 + c.strayFiles) << which;
            kill(child, SIGKILL);
        }
        close(ready[0]);
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        // Shows that the child was killed as planned and did not leave through _exit.
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << which;

        EXPECT_EQ(readAll(path("wallet.wlt")), "old wallet") << which;
        std::vector<std::string> stray = m_scratch.names();
        stray.erase(std::remove(stray.begin(), stray.end(), "wallet.wlt"), stray.end());
        ASSERT_EQ(stray.size(), c.strayFiles) << which;
        // A stray file holds the whole new content, so the kill came after the write and before
        // the target was touched.
        for (const std::string& name : stray)
            EXPECT_TRUE(readAll(path(name)) == content) << which;

        // A different target in the same folder is enough: the cleanup goes by the folder, not by
        // the file being replaced.
        ReplacementFile next(wpath("other").c_str());
        ASSERT_TRUE(next.file());
        EXPECT_EQ(m_scratch.names(), std::vector<std::string>{"wallet.wlt"}) << which;
        EXPECT_EQ(readAll(path("wallet.wlt")), "old wallet") << which;
    }
}

TEST_F(FileSafetyTest, TheSettingsFileIsItsUsersAloneAndItsFolderIsSyncedAfterAWrite)
{
    struct SettingsHere {
        explicit SettingsHere(const std::string& folder)
        {
            // setPath affects only QSettings objects made afterwards, so it comes before the first
            // use of the defaults. The destructor puts the usual location back for later tests.
            QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, QString::fromStdString(folder));
        }
        ~SettingsHere()
        {
            QSettings::setPath(QSettings::IniFormat, QSettings::UserScope,
                               QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation));
        }
    } here(m_root);
    const std::string file = path("Velmo Software/Kestrin.ini");
    std::vector<std::string> events;
    s_recording = &events;
    // The recording stops on the next line, so the value must be written and the folder synced by
    // the end of this statement.
    cpplib::openUserDefaults()->setValue(QStringLiteral("written"), 1);
    s_recording = nullptr;
    EXPECT_EQ(modeOf(file), 0600u);
    EXPECT_EQ(modeOf(path("Velmo Software")), 0700u);
    // The sync has to be the last event of all, since a name placed after it would not be covered.
    EXPECT_EQ(events.back(), "sync " + path("Velmo Software")) << "the folder is synced after the write";

    // An older version left it readable by everyone: the next use narrows it.
    ASSERT_EQ(chmod(file.c_str(), 0644), 0);
    // Reading a value is enough to narrow the mode; no write is needed.
    EXPECT_EQ(cpplib::openUserDefaults()->value(QStringLiteral("written")).toInt(), 1);
    EXPECT_EQ(modeOf(file), 0600u);
    events.clear();
    s_recording = &events;
    cpplib::openUserDefaults()->setValue(QStringLiteral("again"), 2);
    s_recording = nullptr;
    // A write puts new content under the name, and the narrowed mode has to survive that too.
    EXPECT_EQ(modeOf(file), 0600u);
    EXPECT_EQ(events.back(), "sync " + path("Velmo Software"));
}
