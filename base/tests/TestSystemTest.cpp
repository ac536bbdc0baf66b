/*
 * Checks the platform's TestSystem, which hands out a temporary folder for tests, wallet paths
 * inside it and the places of the sample wallets. The fixture redirects HOME to a scratch folder,
 * so that preparing and clearing, which delete whole trees, work on a folder of the test's own.
 * The sample wallet folders are the exception: they are looked up in the source tree and merely
 * read.
 */
#include "base/PlatformFactory.h"
#include "base/testing/ScopedEnvironment.h"
#include "base/testing/ScratchFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <gtest/gtest.h>

namespace {

class TestSystemTest : public ::testing::Test {
protected:
    // An ASSERT in here ends this helper but not the calling test, which then fails at its end or
    // at a later check.
    void touch(const QString& name, bool readOnly = false)
    {
        QFile file(QDir(folder()).filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("x");
        file.close();
        if (readOnly)
            file.setPermissions(QFileDevice::ReadOwner);
    }
    QString folder() const { return QString::fromStdWString(m_tests->getTestFolder()); }

    ScratchFolder m_home;
    // The order of the members matters: the variable needs the scratch folder's path, and HOME
    // must be redirected before the test system is fetched, in case it reads the variable at that
    // point.
    ScopedEnvironment m_variable{"HOME", m_home.qtPath().toStdString()};
    cpplib::TCRefPtr<cpplib::TestSystem> m_tests = GetPlatform()->getTestSystem();
};

} // namespace

TEST_F(TestSystemTest, TestFolderIsPreparedAndClearedBelowHome)
{
    EXPECT_EQ(folder(), m_home.qtPath() + QStringLiteral("/TempForUnitTests"));
    ASSERT_TRUE(m_tests->prepareTestFolder());
    EXPECT_TRUE(QFileInfo(folder()).isDir());

    touch(QStringLiteral("a.wlt"));
    touch(QStringLiteral("b.wlt"), true);
    touch(QStringLiteral("notes.txt"));
    ASSERT_TRUE(QDir(folder()).mkpath(QStringLiteral("nested/deeper")));
    const std::wstring wide = folder().toStdWString();
    // The read-only b.wlt is counted too, and notes.txt does not match the pattern.
    EXPECT_EQ(m_tests->countFiles(wide.c_str(), L"*.wlt"), 2);
    EXPECT_EQ(m_tests->countFiles(wide.c_str(), L"*.lastsync"), 0);

    // Preparing again starts from an empty folder, read-only files and sub-folders included.
    ASSERT_TRUE(m_tests->prepareTestFolder());
    EXPECT_TRUE(QDir(folder()).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden));

    EXPECT_TRUE(m_tests->clearTestFolder());
    EXPECT_FALSE(QFileInfo::exists(folder()));
    EXPECT_TRUE(m_tests->clearTestFolder()); // nothing left to clear
}

TEST_F(TestSystemTest, TestWalletPathsAreFreshGuids)
{
    const QString first = QString::fromStdWString(m_tests->makeTestWalletPath());
    const QString second = QString::fromStdWString(m_tests->makeTestWalletPath());
    // The folder is escaped because a path may hold characters, such as a dot, that mean something
    // else in a pattern.
    const QRegularExpression shape(
        QRegularExpression::escape(folder()) +
        QStringLiteral("/\\{[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}\\}\\.wlt"));
    EXPECT_TRUE(shape.match(first).hasMatch()) << first.toStdString();
    EXPECT_NE(first, second);
}

TEST_F(TestSystemTest, TestWalletFoldersAreInTheSourceTree)
{
    struct Case {
        std::wstring folder;
        QString suffix;
    };
    const Case cases[] = {{m_tests->getOldWalletsFolder(), QStringLiteral("/walletdb/tests/data/OldWallets/")},
                          {m_tests->getTestWalletsFolder(), QStringLiteral("/sync/tests/data/TestWallets/")}};
    for (const Case& c : cases) {
        const QString folder = QString::fromStdWString(c.folder);
        ASSERT_TRUE(folder.endsWith(c.suffix)) << folder.toStdString();
        // Cutting the suffix leaves the root of the source tree: /src/sync/tests/data/TestWallets/
        // would give /src. The suffix must be checked first, or the cut would remove unrelated
        // characters. A known source file then proves that the root is the right one.
        const QString root = folder.chopped(c.suffix.size());
        EXPECT_TRUE(QFileInfo::exists(root + QStringLiteral("/base/posix/PosixTestSystem.cpp"))) << root.toStdString();
    }
    EXPECT_EQ(m_tests->reserved(), 0);
}
