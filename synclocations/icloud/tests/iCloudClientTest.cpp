/*
 * Checks iCloudClient against the folder that iCloudTestDrive sets up: the identity that stands
 * for an account, the wallet listing, copying and moving files, and conflict versions. The tests
 * put plain files in the drive, call the client and compare the bytes on both sides. Listings and
 * the asynchronous copy answer through the event loop, so those tests need a Qt application and
 * run events until the callback has come. A client made without a token takes the current
 * identity, so the drive has to be set up first.
 */
#include "iCloudTestDrive.h"

#include "base/UserDefaults.h"
#include "base/testing/EventLoopTesting.h"
#include "synclocations/icloud/iCloudClient.h"
#include "synclocations/icloud/iCloudDriveFolder.h"
#include "synclocations/icloud/iCloudFileVersion.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QThread>
#include <gtest/gtest.h>

#include <filesystem>

using kestrintesting::ensureQtApplication;
using kestrintesting::runEventsUntil;

namespace {

QString identityFile(const iCloudTestDrive& drive) { return drive.container() + QStringLiteral("/.identity"); }

} // namespace

TEST(iCloudClientIdentity, AMissingCloudDriveFolderIsiCloudOff)
{
    // The argument leaves the cloud-drive folder unmade, which the last check of this test relies
    // on.
    iCloudTestDrive drive(false);
    EXPECT_TRUE(iCloudClient::iCloudIdentity().isEmpty());
    EXPECT_FALSE(iCloudClient::isiCloudAvailable());
    iCloudClient client;
    EXPECT_TRUE(client.token().isEmpty());
    EXPECT_FALSE(client.isiCloudAccessible());
    std::optional<ErrorObject> error;
    // With no folder the question itself fails and gives an error, unlike a file that is missing
    // from a folder that is there.
    EXPECT_FALSE(client.doesFileExistOniCloud(QStringLiteral("Home.wlt"), &error));
    ASSERT_TRUE(error);
    EXPECT_EQ(error->localizedDescription(), QStringLiteral("No such file or directory"));
    // Asking for the identity or for a file must not make the folder, or iCloud would seem to be
    // on from then on.
    EXPECT_FALSE(QFileInfo::exists(drive.folder()));
}

TEST(iCloudClientIdentity, MadeOnFirstUseKeptAndAnotherFileIsAnotherAccount)
{
    iCloudTestDrive drive;
    // The first call writes the identity file; the later call has to read the same token back
    // instead of making a new one.
    const QString token = iCloudClient::iCloudIdentity();
    ASSERT_EQ(token.size(), 32);
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^[0-9a-f]{32}$")).match(token).hasMatch());
    // The file holds the bare token with no line break, so its bytes can be compared directly.
    EXPECT_EQ(iCloudTestDrive::readFile(identityFile(drive)), token.toLatin1());
    EXPECT_EQ(iCloudClient::iCloudIdentity(), token);

    iCloudClient current;
    iCloudClient same(token);
    EXPECT_EQ(current.token(), token);
    EXPECT_TRUE(current.isiCloudAccessible());
    EXPECT_TRUE(current == same);

    // The folder now belongs to another account: still available, but not this client's.
    iCloudTestDrive::writeFile(identityFile(drive), "00112233445566778899aabbccddeeff");
    EXPECT_TRUE(iCloudClient::isiCloudAvailable());
    EXPECT_FALSE(current.isiCloudAccessible());
    // A client keeps the token it was made with, so it does not follow the folder to the new
    // account.
    EXPECT_FALSE(current == iCloudClient(QStringLiteral("00112233445566778899aabbccddeeff")));
}

TEST(iCloudClientIdentity, AnIdentityFileWithoutATokenIsLeftAsItIs)
{
    iCloudTestDrive drive;
    iCloudTestDrive::writeFile(identityFile(drive), "not a token");
    // Content that is not a token counts as no identity, and the file must not be replaced: a
    // fresh token there would make the folder pass for another account.
    EXPECT_TRUE(iCloudClient::iCloudIdentity().isEmpty());
    EXPECT_EQ(iCloudTestDrive::readFile(identityFile(drive)), QByteArray("not a token"));
}

TEST(iCloudClientIdentity, TheDefaultFolderIsiCloudDriveInTheHomeFolder)
{
    // No test drive is set up here, because the test wants the path that applies while the
    // preference is absent.
    cpplib::openUserDefaults()->remove(iCloudDriveFolder::preferenceKey);
    EXPECT_EQ(iCloudDriveFolder::path(), QDir::homePath() + QStringLiteral("/iCloud Drive"));
}

TEST(iCloudClientListing, RegularWalletFilesSortedWithoutRegardToCaseLater)
{
    ensureQtApplication();
    iCloudTestDrive drive;
    // Only two of these may be listed: "c.txt" has another extension and ".x.wlt" is hidden, while
    // "a.WLT" shows that the case of the extension does not matter.
    for (const char* name : {"c.txt", "B.wlt", ".x.wlt", "a.WLT"})
        iCloudTestDrive::writeFile(drive.documents() + u'/' + QLatin1String(name), "w");
    // A folder with a wallet's name must be left out too, since it is not a regular file.
    QDir().mkpath(drive.documents() + QStringLiteral("/d.wlt"));

    iCloudClient client;
    bool done = false;
    QStringList names;
    std::optional<ErrorObject> error;
    client.getListOfWalletsWithCompletion([&](const QStringList& list, const std::optional<ErrorObject>& e) {
        done = true;
        names = list;
        error = e;
    });
    // The callback must not run inside the call itself, so a caller can finish its own set-up
    // first.
    EXPECT_FALSE(done);
    ASSERT_TRUE(runEventsUntil([&] { return done; }));
    // By character code "B" (66) would come before "a" (97), so this order shows that case is
    // ignored in sorting.
    EXPECT_EQ(names, QStringList({QStringLiteral("a.WLT"), QStringLiteral("B.wlt")}));
    EXPECT_FALSE(error);
}

TEST(iCloudClientListing, EveryListingStartedBeforeTheDeliveryGetsTheNewestScan)
{
    ensureQtApplication();
    iCloudTestDrive drive;
    iCloudClient client;
    std::vector<QStringList> answers;
    const auto record = [&](const QStringList& list, const std::optional<ErrorObject>&) { answers.push_back(list); };
    client.getListOfWalletsWithCompletion(record);
    // Written after the first listing was asked for but before its delivery, so an answer from the
    // first scan would be empty.
    iCloudTestDrive::writeFile(drive.documents() + QStringLiteral("/Home.wlt"), "w");
    client.getListOfWalletsWithCompletion(record);
    ASSERT_TRUE(runEventsUntil([&] { return answers.size() == 2; }));
    // The earlier request gets the file as well: both waiting callbacks are given the result of
    // the later scan.
    EXPECT_EQ(answers[0], QStringList(QStringLiteral("Home.wlt")));
    EXPECT_EQ(answers[1], answers[0]);

    // An empty container lists nothing, not an error.
    QFile::remove(drive.documents() + QStringLiteral("/Home.wlt"));
    client.getListOfWalletsWithCompletion(record);
    ASSERT_TRUE(runEventsUntil([&] { return answers.size() == 3; }));
    EXPECT_TRUE(answers[2].isEmpty());
}

TEST(iCloudClientListing, AClientThatGoesDropsItsPendingListing)
{
    ensureQtApplication();
    iCloudTestDrive drive;
    bool called = false;
    auto client = std::make_unique<iCloudClient>();
    client->getListOfWalletsWithCompletion(
        [&](const QStringList&, const std::optional<ErrorObject>&) { called = true; });
    // The client goes before any event has run, so the delivery is still pending and has to be
    // dropped with it.
    client.reset();
    // There is no event to wait for when nothing should happen, so the loop just runs for a fixed
    // time.
    kestrintesting::runEventsFor(50);
    EXPECT_FALSE(called);
}

TEST(iCloudClientFiles, CopyingInReplacesALocalFileAndAMissingFileGivesTheSystemsText)
{
    iCloudTestDrive drive;
    iCloudTestDrive::writeFile(drive.documents() + QStringLiteral("/Home.wlt"), "cloud");
    const QString local = drive.scratch().filePath(QStringLiteral("local.wlt"));
    // Longer than the five bytes of "cloud" on purpose: a copy that wrote over the file without
    // cutting it short would leave a tail behind.
    iCloudTestDrive::writeFile(local, "an older and longer local file");

    iCloudClient client;
    std::optional<ErrorObject> error;
    EXPECT_TRUE(client.doesFileExistOniCloud(QStringLiteral("Home.wlt"), &error));
    ASSERT_TRUE(client.copyiCloudFile(QStringLiteral("Home.wlt"), local, &error));
    EXPECT_EQ(iCloudTestDrive::readFile(local), QByteArray("cloud"));

    EXPECT_FALSE(client.doesFileExistOniCloud(QStringLiteral("Other.wlt"), &error));
    // Absence alone is a plain no. iCloudWalletView::prepare() depends on this, as it throws when
    // a no comes with an error.
    EXPECT_FALSE(error);
    EXPECT_FALSE(client.copyiCloudFile(QStringLiteral("Other.wlt"), local, &error));
    ASSERT_TRUE(error);
    EXPECT_EQ(error->domain(), QStringLiteral("NSPOSIXErrorDomain"));
    EXPECT_EQ(error->localizedDescription(), QStringLiteral("No such file or directory"));
    // The failed copy must leave the earlier local file whole, not emptied or removed.
    EXPECT_EQ(iCloudTestDrive::readFile(local), QByteArray("cloud"));
}

TEST(iCloudClientFiles, MovingOutReplacesTheFileThereAndTheLocalFileIsGone)
{
    iCloudTestDrive drive;
    const QString destination = drive.documents() + QStringLiteral("/Home.wlt");
    // The working copies lie in the private temporary folder, often another file system.
    std::vector<std::unique_ptr<ScratchFolder>> localFolders;
    localFolders.push_back(std::make_unique<ScratchFolder>());
    // On Linux this is normally a file system in memory. A rename cannot cross file systems, so
    // moving from there takes a real copy; where the folder does not exist, the first round is the
    // only one.
    if (std::filesystem::is_directory("/dev/shm"))
        localFolders.push_back(std::make_unique<ScratchFolder>("/dev/shm"));
    iCloudClient client;
    int round = 0;
    for (const auto& folder : localFolders) {
        iCloudTestDrive::writeFile(destination, "old");
        const QString local = folder->filePath(QStringLiteral("copy.wlt"));
        // The content differs from round to round, "new 1" and then "new 2", so a file left from
        // the round before cannot pass the check.
        const QByteArray content = "new " + QByteArray::number(++round);
        iCloudTestDrive::writeFile(local, content);
        std::optional<ErrorObject> error;
        ASSERT_TRUE(client.moveFileAtUrl(local, QStringLiteral("Home.wlt"), &error)) << folder->qtPath().toStdString();
        EXPECT_EQ(iCloudTestDrive::readFile(destination), content);
        EXPECT_FALSE(QFileInfo::exists(local));
        // No temporary file is left in Documents.
        EXPECT_EQ(QDir(drive.documents()).entryList(QDir::Files | QDir::Hidden),
                  QStringList(QStringLiteral("Home.wlt")));
    }
}

TEST(iCloudClientFiles, MovingOutAsANewFileMakesTheDocumentsFolder)
{
    iCloudTestDrive drive;
    // The container is made without its Documents folder, which the move then has to create.
    ASSERT_TRUE(QDir().mkpath(drive.container()));
    const QString local = drive.scratch().filePath(QStringLiteral("copy.wlt"));
    iCloudTestDrive::writeFile(local, "wallet");
    iCloudClient client;
    std::optional<ErrorObject> error;
    ASSERT_TRUE(client.moveFileAtUrl(local, QStringLiteral("Home.wlt"), &error));
    EXPECT_EQ(iCloudTestDrive::readFile(drive.documents() + QStringLiteral("/Home.wlt")), QByteArray("wallet"));
}

TEST(iCloudClientFiles, AFolderThatRefusesNewFilesFailsTheMoveAndKeepsBothFiles)
{
    iCloudTestDrive drive;
    const QString destination = drive.documents() + QStringLiteral("/Home.wlt");
    iCloudTestDrive::writeFile(destination, "old");
    const QString local = drive.scratch().filePath(QStringLiteral("copy.wlt"));
    iCloudTestDrive::writeFile(local, "new");
    iCloudClient client;
    std::optional<ErrorObject> error;
    {
        // The refusal lasts for this block, so the folder is back to normal when the files are
        // read below.
        RefusingFolder refusing(drive.documents());
        if (!refusing.isRefusing())
            GTEST_SKIP() << "this file system cannot refuse new files";
        EXPECT_FALSE(client.moveFileAtUrl(local, QStringLiteral("Home.wlt"), &error));
    }
    ASSERT_TRUE(error);
    EXPECT_FALSE(error->localizedDescription().isEmpty());
    // The old file must survive, so the move may not clear the destination before the new content
    // can take its place.
    EXPECT_EQ(iCloudTestDrive::readFile(destination), QByteArray("old"));
    EXPECT_EQ(iCloudTestDrive::readFile(local), QByteArray("new"));
}

TEST(iCloudClientFiles, NamesThatAreNotPlainFileNamesAreRefused)
{
    iCloudTestDrive drive;
    // This file really exists, so "../Outside.wlt" is refused for its form and not because nothing
    // is found there.
    iCloudTestDrive::writeFile(drive.container() + QStringLiteral("/Outside.wlt"), "w");
    const QString local = drive.scratch().filePath(QStringLiteral("copy.wlt"));
    iCloudTestDrive::writeFile(local, "w");
    iCloudClient client;
    for (const QString& name :
         {QStringLiteral("../Outside.wlt"), QString(), QStringLiteral(".."), QStringLiteral("a/b.wlt")}) {
        std::optional<ErrorObject> error;
        EXPECT_FALSE(client.copyiCloudFile(name, drive.scratch().filePath(QStringLiteral("in.wlt")), &error));
        ASSERT_TRUE(error) << name.toStdString();
        EXPECT_EQ(error->code(), EINVAL);
        // Cleared so that the check after the move cannot pass on the error left by the copy.
        error.reset();
        EXPECT_FALSE(client.moveFileAtUrl(local, name, &error));
        EXPECT_TRUE(error);
    }
    // None of the refused moves took the source file, and none of the refused copies wrote a
    // destination.
    EXPECT_TRUE(QFileInfo::exists(local));
    EXPECT_FALSE(QFileInfo::exists(drive.scratch().filePath(QStringLiteral("in.wlt"))));
}

TEST(iCloudClientFiles, TheAsynchronousCopyCompletesLaterOnTheMainThread)
{
    ensureQtApplication();
    iCloudTestDrive drive;
    iCloudTestDrive::writeFile(drive.documents() + QStringLiteral("/Home.wlt"), "cloud");
    const QString local = drive.scratch().filePath(QStringLiteral("local.wlt"));
    auto client = std::make_shared<iCloudClient>();
    bool done = false, copied = false;
    QThread* thread = nullptr;
    client->copyiCloudFile(QStringLiteral("Home.wlt"), local, [&](bool result, const std::optional<ErrorObject>&) {
        done = true;
        copied = result;
        thread = QThread::currentThread();
    });
    EXPECT_FALSE(done);
    ASSERT_TRUE(runEventsUntil([&] { return done; }));
    EXPECT_TRUE(copied);
    // Callers may touch main-thread objects in the callback, so the thread is recorded inside it
    // and compared here.
    EXPECT_EQ(thread, QCoreApplication::instance()->thread());
    EXPECT_EQ(iCloudTestDrive::readFile(local), QByteArray("cloud"));
}

TEST(iCloudClientConflicts, VersionsInNameOrderRemovedOnce)
{
    iCloudTestDrive drive;
    const QString folder = drive.conflictsOf(QStringLiteral("Home.wlt"));
    // "b.wlt" is written before "a.wlt" to tell name order from order of creation, and the hidden
    // ".partial" must not count as a version.
    for (const char* name : {"b.wlt", "a.wlt", ".partial"})
        iCloudTestDrive::writeFile(folder + u'/' + QLatin1String(name), "v");
    // A version of another wallet, which must not turn up among those of Home.wlt.
    iCloudTestDrive::writeFile(drive.conflictsOf(QStringLiteral("Other.wlt")) + QStringLiteral("/c.wlt"), "v");

    iCloudClient client;
    const auto versions = client.conflictVersionsForiCloudFile(QStringLiteral("Home.wlt"));
    ASSERT_EQ(versions.size(), 2u);
    EXPECT_EQ(versions[0]->path(), folder + QStringLiteral("/a.wlt"));
    EXPECT_EQ(versions[1]->path(), folder + QStringLiteral("/b.wlt"));
    EXPECT_TRUE(client.conflictVersionsForiCloudFile(QStringLiteral("None.wlt")).empty());

    std::optional<ErrorObject> error;
    EXPECT_TRUE(versions[0]->removeAndReturnError(&error));
    EXPECT_FALSE(QFileInfo::exists(versions[0]->path()));
    // The object outlives its file, and a second removal is a failure with an error. In
    // iCloudWalletView::resolveVersions() such a failure leads to exception 225.
    EXPECT_FALSE(versions[0]->removeAndReturnError(&error));
    EXPECT_TRUE(error);
}
