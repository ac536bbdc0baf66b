// Every folder the program makes is its user's alone from the moment it exists, and every file in
// them too, whatever umask the program was started with: a folder open to others even for a moment
// lets another user move it aside and put one of theirs in its place.
#include "app/TemplateFile.h"
#include "base/PrivateFolders.h"
#include "base/UserDefaults.h"
#include "base/posix/DebugLog.h"
#include "base/testing/ScratchFolder.h"
#include "crashreport/reports/NightjarFileLocations.h"
#include "sync/driver/SyncDataFolder.h"
#include "sync/views/WalletView.h"
#include "synclocations/icloud/iCloudIdentityFile.h"
#include "walletmodel/WalletDatabaseFile.h"

#include <QString>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// Points the user's folders somewhere not yet made, and puts them back after.
class UserFolders {
public:
    // The variables point below the root, but nothing is created there: making the folders is left
    // to the code under test.
    explicit UserFolders(const std::filesystem::path& root)
    {
        for (const auto& [variable, folder] : kFolders) {
            const char* before = std::getenv(variable);
            // The old value is copied into a string because setenv may invalidate the pointer
            // getenv returned. An unset variable is kept as nullopt, apart from one set to
            // nothing, so that the destructor can unset it again.
            m_before.emplace_back(variable, before ? std::optional<std::string>(before) : std::nullopt);
            setenv(variable, (root / folder).c_str(), 1);
        }
    }
    ~UserFolders()
    {
        for (const auto& [variable, value] : m_before) {
            if (value)
                setenv(variable, value->c_str(), 1);
            else
                unsetenv(variable);
        }
    }

private:
    static constexpr std::pair<const char*, const char*> kFolders[] = {{"XDG_CONFIG_HOME", "config"},
                                                                       {"XDG_DATA_HOME", "data"},
                                                                       {"XDG_CACHE_HOME", "cache"},
                                                                       {"XDG_STATE_HOME", "state"}};
    std::vector<std::pair<const char*, std::optional<std::string>>> m_before;
};

// Sets the umask of the whole process while the object lives; umask returns the mask it replaces,
// which is what the destructor puts back.
class Umask {
public:
    explicit Umask(mode_t mask) : m_before(umask(mask)) {}
    ~Umask() { umask(m_before); }

private:
    mode_t m_before;
};

std::string octal(mode_t mode)
{
    char text[8];
    // Masking with 07777 drops the file type and keeps the permission, set-id and sticky bits: a
    // folder's 040755 becomes "0755". The longest result, such as "01777", fits the eight
    // characters with its final zero.
    std::snprintf(text, sizeof text, "0%03o", unsigned(mode & 07777));
    return text;
}

// What is not 0700 (a folder) or 0600 (a file) below the root, one line each.
std::vector<std::string> openToOthers(const std::filesystem::path& root)
{
    std::vector<std::string> found;
    // The iterator lists what is below the root, not the root itself, and does not go through
    // symbolic links to folders.
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
        struct stat status {};
        lstat(entry.path().c_str(), &status);
        const mode_t wanted = S_ISDIR(status.st_mode) ? 0700 : 0600;
        if ((status.st_mode & 07777) != wanted)
            found.push_back(std::filesystem::relative(entry.path(), root).string() + " is " + octal(status.st_mode));
    }
    return found;
}

// Everything the program keeps: settings, the sync engine's caches and private working folder, a
// location's sync data, a wallet and its backups, the debug log, the card templates, a cloud
// drive's identity file, the crash reporter's folders.
void makeWhatTheProgramKeeps(const std::filesystem::path& root)
{
    // The config and data names repeat those UserFolders sets, so the caller must have one alive:
    // paths built by hand and paths the program finds for itself then fall under the same root.
    const QString settingsFile = QString::fromStdString((root / "config" / "Velmo Software" / "Kestrin.ini").string());
    {
        cpplib::UserDefaults settings(settingsFile);
        settings.setValue(QStringLiteral("Kept"), 1);
        settings.synchronize();
    }
    EXPECT_FALSE(Sync::getSyncTempFolder().empty());
    EXPECT_FALSE(Sync::makeSyncDataFolder(L"Location-1").empty());

    const QString wallet = QString::fromStdString((root / "data" / "Wallets" / "Kept.wlt").string());
    // A failed ASSERT leaves only this function, not the test that called it; the failure is still
    // recorded, and the caller goes on to its own checks.
    ASSERT_EQ(cpplib::makePrivateFolders((root / "data" / "Wallets").c_str()), 0);
    {
        WalletDatabaseFile file;
        WalletError error(0);
        ASSERT_TRUE(file.open(wallet, QString(), &error));
        ASSERT_TRUE(file.setPassword(QStringLiteral("kept"), &error));
        ASSERT_TRUE(file.createBackupFile(
            wallet, QString::fromStdString((root / "data" / "Wallets" / "Backups" / "Older").string())));
        file.close();
    }
    {
        platformlibposix::DebugLog log;
        log.open(L"Kept.log", true);
    }
    TemplateFile templates;
    // Unlike Wallets and CloudDrive, the Templates folder is not made by this function beforehand.
    templates.overrideTemplatePath(QString::fromStdString((root / "data" / "Templates" / "template.wlt").string()));
    EXPECT_TRUE(templates.openTemplatesFile());
    const std::filesystem::path cloudDrive = root / "data" / "CloudDrive";
    ASSERT_EQ(cpplib::makePrivateFolders(cloudDrive.c_str()), 0);
    EXPECT_FALSE(iCloudIdentityFile::currentToken(QString::fromStdString(cloudDrive.string())).isEmpty());
    NightjarFileLocations reports(NightjarFileLocations::rootDirectoryFor(
        QString::fromStdString((root / "data").string()), QStringLiteral("com.zoverivir.Kestrin")));
    EXPECT_TRUE(std::filesystem::is_directory(reports.crashReports().toStdString()));
}

} // namespace

TEST(FolderModes, EveryFolderIsTheUsersAloneWhateverTheUmask)
{
    // A mask of 0 is the strictest case, as it hides nothing: a folder asked for with 0777 would
    // end up 0777 under 0, 0755 under 022 and 0700 under 077, where the mistake would not show.
    for (const mode_t mask : {mode_t(0), mode_t(022), mode_t(077)}) {
        SCOPED_TRACE("umask " + octal(mask));
        ScratchFolder scratch;
        const std::filesystem::path root = scratch.path() / "user";
        ASSERT_EQ(mkdir(root.c_str(), 0700), 0);
        {
            // Destroyed in reverse order at the end of the block, so the umask and then the
            // variables are back before anything is checked.
            UserFolders folders(root);
            Umask umasked(mask);
            makeWhatTheProgramKeeps(root);
        }
        // Without this check a run that made nothing under the root would pass the next one, which
        // finds no wrong modes in an empty tree.
        for (const char* made : {"config", "data", "cache", "state"})
            EXPECT_TRUE(std::filesystem::is_directory(root / made)) << made;
        EXPECT_EQ(openToOthers(root), std::vector<std::string>());
    }
}

TEST(FolderModes, FoldersAlreadyThereAreLeftAsTheyAre)
{
    ScratchFolder scratch;
    const std::filesystem::path shared = scratch.path() / "shared";
    ASSERT_EQ(mkdir(shared.c_str(), 0700), 0);
    // The umask cuts the mode given to mkdir but not the one given to chmod, so this gives exactly
    // 0755.
    ASSERT_EQ(chmod(shared.c_str(), 0755), 0);
    const Umask umasked(0);
    // Two missing levels are asked for at once, with a slash at the end.
    EXPECT_EQ(cpplib::makePrivateFolders((shared / "a" / "b/").c_str()), 0);
    EXPECT_EQ(cpplib::makePrivateFolders((shared / "a" / "b").c_str()), 0) << "made already";
    struct stat status {};
    ASSERT_EQ(stat(shared.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 07777, 0755u);
    // The shared folder's own 0755 is not reported, since only what lies below it is looked at; a
    // and b must be 0700.
    EXPECT_EQ(openToOthers(shared), std::vector<std::string>());

    // If open fails, close gets -1 and fails too, so the one check covers both calls.
    ASSERT_EQ(close(open((shared / "file").c_str(), O_CREAT | O_WRONLY, 0600)), 0);
    // The error number is the return value itself. A plain file gives the same one as the last
    // part of the path and as a part on the way.
    EXPECT_EQ(cpplib::makePrivateFolders((shared / "file").c_str()), ENOTDIR);
    EXPECT_EQ(cpplib::makePrivateFolders((shared / "file" / "below").c_str()), ENOTDIR);
}
