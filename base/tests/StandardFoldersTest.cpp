/*
 * Checks how the standard folder lookups build a path, fill the caller's wide buffer and, on
 * request, make the folders. The fixture points XDG_DATA_HOME at a path inside a scratch folder,
 * so the tests start with no data folder and compare results against that one root. Most tests go
 * through getStandardFolderPath or its images and sync shortcuts, and one goes through the
 * platform's FolderSystem. The last test does without the fixture and sets HOME and the XDG
 * variables itself, to reach the fallback paths.
 */
#include "base/posix/StandardFolders.h"
#include "base/PlatformFactory.h"
#include "base/testing/ScopedEnvironment.h"
#include "base/testing/ScratchFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

#include <string>

namespace {

// A fresh home whose data folder does not exist yet.
class StandardFolders : public ::testing::Test {
protected:
    QString dataHome() const { return m_root.filePath(QStringLiteral("data home")); }
    std::wstring underDataHome(const QString& relative) const
    {
        return QDir(dataHome()).filePath(relative).toStdWString();
    }
    static bool isFolder(const std::wstring& path) { return QFileInfo(QString::fromStdWString(path)).isDir(); }

    // Must stay declared before m_data, whose initialiser calls dataHome() and so reads m_root.
    // Destruction runs the other way round, so the variable's guard goes before the folder it
    // names.
    ScratchFolder m_root;
    ScopedEnvironment m_data{"XDG_DATA_HOME", dataHome().toStdString()};
};

} // namespace

TEST_F(StandardFolders, EachKindIsMadeBelowTheDataFolder)
{
    struct Case {
        cpplib::FolderKind kind;
        const char* relative;
    };
    // The order lets later rows meet folders that earlier rows made: Backup lies inside Templates,
    // both sync kinds share one folder, and Product is the parent of them all. Asking to create a
    // folder that is already there must therefore succeed as well.
    const Case cases[] = {
        {cpplib::FolderKind::Images, "Velmo Software/Kestrin/Images"},
        {cpplib::FolderKind::Templates, "Velmo Software/Kestrin/Templates"},
        {cpplib::FolderKind::TemplateBackups, "Velmo Software/Kestrin/Templates/Backup"},
        {cpplib::FolderKind::SyncData, "Velmo Software/Kestrin/Tandrel"},
        {cpplib::FolderKind::LocalSyncData, "Velmo Software/Kestrin/Tandrel"},
        {cpplib::FolderKind::Product, "Velmo Software/Kestrin"},
    };
    cpplib::TCRefPtr<cpplib::FolderSystem> folders = GetPlatform()->getFolderSystem();
    for (const Case& c : cases) {
        wchar_t buffer[kFolderPathSize];
        ASSERT_TRUE(folders->getFolderPath(c.kind, buffer, nullptr, true)) << static_cast<uint32_t>(c.kind);
        EXPECT_EQ(std::wstring(buffer), underDataHome(QString::fromLatin1(c.relative)))
            << static_cast<uint32_t>(c.kind);
        EXPECT_TRUE(isFolder(buffer)) << static_cast<uint32_t>(c.kind);
    }
}

TEST_F(StandardFolders, KindAboveFiveIsRefusedWithAnEmptyBuffer)
{
    // Filled beforehand, so that the empty text below can come only from the refused call.
    wchar_t buffer[kFolderPathSize] = L"old";
    EXPECT_FALSE(getStandardFolderPath(static_cast<cpplib::FolderKind>(6), buffer, nullptr, true));
    EXPECT_STREQ(buffer, L"");
    // The kind is rejected before anything is made on disk, even the data folder that a valid kind
    // makes without the create flag.
    EXPECT_FALSE(QFileInfo::exists(dataHome()));
}

TEST_F(StandardFolders, WithoutCreateOnlyTheDataFolderIsMade)
{
    wchar_t buffer[kFolderPathSize];
    // Success here means that the path could be built, not that it exists. The data folder itself
    // is made even with create off, while the levels below it are left alone.
    ASSERT_TRUE(getStandardFolderPath(cpplib::FolderKind::TemplateBackups, buffer, L"more", false));
    EXPECT_EQ(std::wstring(buffer), underDataHome(QStringLiteral("Velmo Software/Kestrin/Templates/Backup/more")));
    EXPECT_TRUE(QFileInfo(dataHome()).isDir());
    EXPECT_FALSE(QFileInfo::exists(QDir(dataHome()).filePath(QStringLiteral("Velmo Software"))));
}

TEST_F(StandardFolders, SubPathIsAppendedAndMade)
{
    wchar_t buffer[kFolderPathSize];
    ASSERT_TRUE(getStandardFolderPath(cpplib::FolderKind::Product, buffer, L"Upgrade Backups", true));
    EXPECT_EQ(std::wstring(buffer), underDataHome(QStringLiteral("Velmo Software/Kestrin/Upgrade Backups")));
    EXPECT_TRUE(isFolder(buffer));

    // A sub-path that would not fit the buffer is refused rather than written past its end.
    const std::wstring longName(300, L'x');
    EXPECT_FALSE(getStandardFolderPath(cpplib::FolderKind::Product, buffer, longName.c_str(), true));
    // The refused call has already replaced the earlier result: the buffer holds the Product
    // folder and the separator meant for the sub-path, but no part of the long name. Callers must
    // check the return value before using the buffer.
    EXPECT_EQ(std::wstring(buffer), underDataHome(QStringLiteral("Velmo Software/Kestrin")) + L"/");
}

TEST_F(StandardFolders, LevelThatCannotBeMadeFailsWithThePathSoFar)
{
    // This also makes the data folder, so that the blocking file can be placed one level further
    // down.
    ASSERT_TRUE(QDir().mkpath(QDir(dataHome()).filePath(QStringLiteral("Velmo Software"))));
    QFile blocker(QDir(dataHome()).filePath(QStringLiteral("Velmo Software/Kestrin")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly)); // a file where a folder should be
    blocker.close();

    wchar_t buffer[kFolderPathSize];
    EXPECT_FALSE(getImagesFolderPath(buffer, true));
    // The file sits at the Kestrin level, yet the buffer names the Images folder below it. A
    // filled buffer is thus no sign that the folder exists.
    EXPECT_EQ(std::wstring(buffer), underDataHome(QStringLiteral("Velmo Software/Kestrin/Images")));
    EXPECT_FALSE(getStandardFolderPath(cpplib::FolderKind::Images, buffer, nullptr, true));
    EXPECT_FALSE(getSyncFolderPath(buffer, true));
}

TEST_F(StandardFolders, CStyleImagesAndSyncFolders)
{
    wchar_t buffer[kFolderPathSize];
    ASSERT_TRUE(getSyncFolderPath(buffer, true));
    EXPECT_EQ(std::wstring(buffer), underDataHome(QStringLiteral("Velmo Software/Kestrin/Tandrel")));
    EXPECT_TRUE(isFolder(buffer));
    // The sync call above has already made the shared parent, so a missing Images folder shows
    // that create off holds for the last level too.
    ASSERT_TRUE(getImagesFolderPath(buffer, false));
    EXPECT_EQ(std::wstring(buffer), underDataHome(QStringLiteral("Velmo Software/Kestrin/Images")));
    EXPECT_FALSE(isFolder(buffer));
}

TEST(StandardFolderLookup, FallsBackBelowHomeForUnsetOrRelativeVariables)
{
    ScratchFolder home;
    ScopedEnvironment homeVariable("HOME", home.qtPath().toStdString());
    // The XDG rules accept absolute paths only, so this value has to be passed over in favour of
    // the default below HOME. The empty state variable counts as unset in the same way.
    ScopedEnvironment data("XDG_DATA_HOME", "relative/is/ignored");
    ScopedEnvironment state("XDG_STATE_HOME", "");
    wchar_t buffer[kFolderPathSize];
    ASSERT_TRUE(getUserApplicationSupportFolder(buffer, kFolderPathSize));
    EXPECT_EQ(std::wstring(buffer), (home.qtPath() + QStringLiteral("/.local/share")).toStdWString());
    ASSERT_TRUE(getLocalApplicationSupportFolder(buffer, kFolderPathSize));
    EXPECT_EQ(std::wstring(buffer), (home.qtPath() + QStringLiteral("/.local/share")).toStdWString());
    ASSERT_TRUE(getDebugLogFolder(buffer, kFolderPathSize));
    EXPECT_EQ(std::wstring(buffer),
              (home.qtPath() + QStringLiteral("/.local/state/Velmo Software/Kestrin")).toStdWString());
    // Four characters and a terminator cannot hold the path. The buffer is emptied, so the log
    // folder from the call before does not linger in it.
    EXPECT_FALSE(getUserApplicationSupportFolder(buffer, 5)); // does not fit
    EXPECT_STREQ(buffer, L"");
}
