/*
 * Runs whole syncs between local wallets and a cloud-drive folder on the local disk, then compares
 * card contents, raw bytes and log lines on both sides. Most tests first put computer A's wallet
 * into the folder, then change one side, add conflict versions or block access, and sync again.
 * Computers of one test share the drive and the account token but have their own wallet path and
 * sync data folder. The last two tests need no sync run: they check how a target's token passes
 * through the set-up archive.
 */
#include "iCloudSyncRun.h"
#include "iCloudTestDrive.h"

#include "base/testing/ScratchFolder.h"
#include "sync/locations/SyncLinkInfo.h"
#include "sync/locations/TargetClassTable.h"
#include "sync/pair/SyncWallets.h"
#include "sync/testing/PlainRun.h"
#include "sync/testing/TestWallet.h"
#include "sync/testing/WalletContent.h"
#include "sync/views/WalletView.h"
#include "synclocations/icloud/iCloudClient.h"
#include "synclocations/icloud/iCloudTarget.h"
#include "synclocations/icloud/iCloudWalletView.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

using namespace Sync;
using synctesting::contentOf;
using synctesting::RecordingLog;
using synctesting::TestWallet;

namespace {

QString qt(const std::wstring& path) { return QString::fromStdWString(path); }

// A test's cloud-drive folder and its computer A, whose wallet Home.wlt has Visa and Amex.
class iCloudSyncTest : public ::testing::Test {
protected:
    iCloudSyncTest() : token(iCloudClient::iCloudIdentity()), a(computer("A"))
    {
        TestWallet wallet(a.walletPath);
        const uint64_t bank = wallet.addCategory(L"Bank");
        wallet.addCard(L"Visa", bank, L"1111");
        wallet.addCard(L"Amex", bank, L"2222");
    }

    // Computers made here share the account, because they use the same drive and token. For "B"
    // the wallet path is B/Home.wlt in the scratch folder and the sync data folder name is
    // iCloud-B. Only the folder is made, not the wallet, so the first sync of a new computer finds
    // none.
    iCloudTestComputer computer(const char* name)
    {
        QDir().mkpath(drive.scratch().filePath(QLatin1String(name)));
        return {drive.scratch().file((std::string(name) + "/Home.wlt").c_str()),
                std::make_shared<iCloudTarget>(token, QStringLiteral("iCloud")),
                L"iCloud-" + QString::fromLatin1(name).toStdWString()};
    }

    QString cloudFile() const { return drive.documents() + QStringLiteral("/Home.wlt"); }

    // A conflict version: the cloud file with one card more, under the name in the conflicts folder.
    void addConflictVersion(const QString& name, const wchar_t* cardName)
    {
        // The cloud file must already be there, so putWalletIntoTheFolder() has to run first.
        // QFile::copy() does not overwrite, so a name can be added again only after the earlier
        // version is gone.
        const QString path = drive.conflictsOf(QStringLiteral("Home.wlt")) + u'/' + name;
        ASSERT_TRUE(QFile::copy(cloudFile(), path));
        TestWallet version(path.toStdWString());
        ASSERT_EQ(version.wallet.providePassword(L"secret"), 0u);
        version.addCard(cardName, version.addCategory(L"Other"), L"from elsewhere");
    }

    void addCorruptVersion(const QString& name)
    {
        // These bytes are no wallet, so the version cannot be merged; tests look for the same 2048
        // bytes in the saved copy.
        iCloudTestDrive::writeFile(drive.conflictsOf(QStringLiteral("Home.wlt")) + u'/' + name, QByteArray(2048, 'x'));
    }

    QStringList conflictNames() const
    {
        // The path is spelled out because conflictsOf() would create the folder, and a check
        // should not change what it looks at. A missing folder gives an empty list, the same as
        // one with no versions left.
        return QDir(drive.documents() + QStringLiteral("/.conflicts/Home.wlt")).entryList(QDir::Files | QDir::Hidden);
    }

    // A first run puts computer A's wallet into the folder.
    void putWalletIntoTheFolder()
    {
        RecordingLog log;
        ASSERT_EQ(a.sync(kSyncTwoWay, log), kLinkHealthy) << linesOf(log);
        ASSERT_TRUE(QFileInfo::exists(cloudFile()));
    }

    // Construction follows this order: the token is read from the folder that drive sets up, and
    // computer() uses both drive and token to make a. Moving a or token further up would use
    // members that do not exist yet.
    iCloudTestDrive drive;
    QString token;
    iCloudTestComputer a;
};

} // namespace

TEST_F(iCloudSyncTest, TwoComputersKeepOneWalletInStepThroughTheFolder)
{
    // A's first run finds no file in the folder and moves the merged copy out as a new file.
    RecordingLog first;
    ASSERT_EQ(a.sync(kSyncTwoWay, first), kLinkHealthy) << linesOf(first);
    // With no file in the folder, the two-way sync turns into a one-way copy out, and the log says
    // so once.
    EXPECT_EQ(first.count(L"The user has chosen to do a local overrides remote sync"), 1u);
    // The file in the folder is a plain wallet the engine opens.
    EXPECT_EQ(contentOf(cloudFile().toStdWString(), L"secret"), contentOf(a.walletPath, L"secret"));
    EXPECT_EQ(contentOf(a.walletPath, L"secret").size(), 2u);

    // B, a second computer of the same account, makes its wallet from the folder's.
    iCloudTestComputer b = computer("B");
    // There is no wallet at B's path yet; the run asks whether to create it, and the test's
    // message boxes answer yes.
    RecordingLog second;
    ASSERT_EQ(b.sync(kSyncTwoWay, second), kLinkHealthy) << linesOf(second);
    EXPECT_EQ(contentOf(b.walletPath, L"secret"), contentOf(a.walletPath, L"secret"));

    // Both change: A adds and edits, B deletes and adds.
    {
        TestWallet wallet(a.walletPath);
        // A wallet opened from an existing file needs its password before it can be changed; 0
        // means success.
        ASSERT_EQ(wallet.wallet.providePassword(L"secret"), 0u);
        wallet.addCard(L"Car", wallet.addCategory(L"Home"), L"plate");
        ASSERT_EQ(wallet.editNotes(wallet.cardId(L"Visa"), L"1111 renewed"), 0u);
    }
    {
        TestWallet wallet(b.walletPath);
        ASSERT_EQ(wallet.wallet.providePassword(L"secret"), 0u);
        ASSERT_EQ(wallet.change([&] { return wallet.wallet.deleteCard(wallet.cardId(L"Amex"), true, nullptr); }), 0u);
        wallet.addCard(L"Gym", wallet.addCategory(L"Sport"), L"locker 7");
    }
    // A needs two turns. Its first sends out Car and the Visa edit, B's turn takes those in and
    // sends out Gym and the deletion of Amex, and A's second turn fetches B's changes. With only A
    // and B, A would still hold Amex and lack Gym.
    for (iCloudTestComputer* computer : {&a, &b, &a}) {
        RecordingLog log;
        ASSERT_EQ(computer->sync(kSyncTwoWay, log), kLinkHealthy) << linesOf(log);
    }
    const auto expected = contentOf(a.walletPath, L"secret");
    // Two cards at the start, plus Car and Gym, minus Amex, leaves three.
    EXPECT_EQ(expected.size(), 3u);
    EXPECT_EQ(expected.count(L"Amex"), 0u);
    EXPECT_EQ(expected.at(L"Visa").second, L"1111 renewed");
    EXPECT_EQ(expected.at(L"Car").second, L"plate");
    EXPECT_EQ(expected.at(L"Gym").second, L"locker 7");
    EXPECT_EQ(contentOf(b.walletPath, L"secret"), expected);
    EXPECT_EQ(contentOf(cloudFile().toStdWString(), L"secret"), expected);
    // No working copy stays behind.
    EXPECT_TRUE(QDir(qt(getSyncTempFolder())).entryList({QStringLiteral("SLDATCopy*")}, QDir::Files).isEmpty());
}

TEST_F(iCloudSyncTest, LinksOfOneWalletAndAccountShareOneViewThatCopiesInOnce)
{
    // Plain text will do here, because the view only copies bytes and never opens them as a wallet
    // in this test.
    iCloudTestDrive::writeFile(cloudFile(), "first");
    iCloudTarget one(token, QStringLiteral("One")), two(token, QStringLiteral("Two"));
    iCloudTarget other(QStringLiteral("00112233445566778899aabbccddeeff"), QStringLiteral("Other"));
    RecordingLog log;
    std::unique_ptr<WalletView> view =
        one.syncLocation()->createWalletView(L"/x/Home.wlt", nullptr, synctesting::plainRun(), log);
    // A view belongs to an account and a local wallet path, not to a target object: two has the
    // same token as one and so accepts its view. The path /y/Home.wlt is refused although its file
    // name is the same.
    EXPECT_TRUE(two.syncLocation()->ownsWalletView(view.get(), L"/x/Home.wlt"));
    EXPECT_FALSE(two.syncLocation()->ownsWalletView(view.get(), L"/y/Home.wlt"));
    EXPECT_TRUE(two.syncLocation()->isWalletViewInLocation(view.get()));
    EXPECT_FALSE(other.syncLocation()->ownsWalletView(view.get(), L"/x/Home.wlt"));
    // This check takes no wallet path, so the different token alone must make it false.
    EXPECT_FALSE(other.syncLocation()->isWalletViewInLocation(view.get()));
    EXPECT_EQ(view->getWalletName(), L"Home");
    // The view works on a temporary copy whose name holds SLDATCopy; that name must not reach the
    // user.
    EXPECT_EQ(view->getDisplayName().find(L"SLDATCopy"), std::wstring::npos);

    auto& icloud = dynamic_cast<iCloudWalletView&>(*view);
    ASSERT_TRUE(icloud.copyFromRemote());
    iCloudTestDrive::writeFile(cloudFile(), "second");
    // The second call succeeds without fetching again. The cloud file now says "second" but the
    // working copy still says "first", so every link that shares the view sees the same state
    // during a run.
    ASSERT_TRUE(icloud.copyFromRemote());
    EXPECT_EQ(iCloudTestDrive::readFile(qt(icloud.getPath())), QByteArray("first"));

    // Another view takes a working copy of its own.
    std::unique_ptr<WalletView> later =
        one.syncLocation()->createWalletView(L"/x/Home.wlt", nullptr, synctesting::plainRun(), log);
    ASSERT_TRUE(dynamic_cast<iCloudWalletView&>(*later).copyFromRemote());
    EXPECT_NE(later->getPath(), view->getPath());
    EXPECT_EQ(iCloudTestDrive::readFile(qt(later->getPath())), QByteArray("second"));
    view->finish();
    later->finish();
}

TEST_F(iCloudSyncTest, TwoLinksOfTheWalletToOneAccountShareTheirViewInARun)
{
    putWalletIntoTheFolder();
    // The version serves as a counter: two separate views would each fetch and merge it, and the
    // log would show two merge lines instead of one.
    addConflictVersion(QStringLiteral("1.wlt"), L"Extra");
    // A second location of the same account, with a sync data folder of its own.
    const iCloudTestComputer second{a.walletPath, std::make_shared<iCloudTarget>(token, QStringLiteral("Again")),
                                    L"iCloud-again"};
    RecordingLog log;
    EXPECT_EQ(syncLinks({&a, &second}, kSyncTwoWay, log), std::vector<uint32_t>({kLinkHealthy, kLinkHealthy}))
        << linesOf(log);
    // One view: its conflict versions were fetched and merged once for both links.
    EXPECT_EQ(log.count(L"Merging a conflict version for Home.wlt"), 1u) << linesOf(log);
    // The extra card must still arrive in the shared wallet, so the single merge was not lost on
    // the way.
    EXPECT_EQ(contentOf(a.walletPath, L"secret").count(L"Extra"), 1u);
    EXPECT_EQ(contentOf(cloudFile().toStdWString(), L"secret"), contentOf(a.walletPath, L"secret"));
    EXPECT_TRUE(conflictNames().isEmpty());
}

TEST_F(iCloudSyncTest, AnUnreadableCloudFileFailsTheLinkWithTheSystemsTextAndChangesNothing)
{
    // A folder in the file's place cannot be read as a file, also by root.
    ASSERT_TRUE(QDir().mkpath(cloudFile()));
    const QByteArray local = iCloudTestDrive::readFile(qt(a.walletPath));
    RecordingLog log;
    EXPECT_EQ(a.sync(kSyncTwoWay, log), kLinkFailed);
    // The part after the colon is the system's own text for reading a directory as a file.
    EXPECT_EQ(log.count(L"An error occurred downloading the wallet from iCloud: Is a directory."), 1u) << linesOf(log);
    EXPECT_EQ(iCloudTestDrive::readFile(qt(a.walletPath)), local);
    EXPECT_TRUE(QFileInfo(cloudFile()).isDir());
    // An upload that treated the path as a folder would have left something inside it.
    EXPECT_TRUE(QDir(cloudFile()).isEmpty());
}

TEST_F(iCloudSyncTest, ADocumentsFolderThatRefusesNewFilesFailsTheUploadAndKeepsTheCloudFile)
{
    putWalletIntoTheFolder();
    {
        // The local change gives the next run something to upload; the upload is the step that
        // must fail.
        TestWallet wallet(a.walletPath);
        ASSERT_EQ(wallet.wallet.providePassword(L"secret"), 0u);
        wallet.addCard(L"Car", wallet.addCategory(L"Home"), L"plate");
    }
    addConflictVersion(QStringLiteral("1.wlt"), L"Extra");
    const QByteArray cloud = iCloudTestDrive::readFile(cloudFile());
    // Declared outside the block, so the log can be checked after the folder accepts files again.
    RecordingLog log;
    {
        // The block limits the refusal to the sync: the destructor lifts it before the checks and
        // before the drive is torn down. It also does so when the test is skipped, since
        // GTEST_SKIP returns from the function.
        RefusingFolder refusing(drive.documents());
        if (!refusing.isRefusing())
            GTEST_SKIP() << "this file system cannot refuse new files";
        EXPECT_EQ(a.sync(kSyncTwoWay, log), kLinkFailed);
    }
    // The reason after the colon is left open, because it can differ between the two ways in which
    // RefusingFolder blocks a folder.
    EXPECT_EQ(log.count(L"An error occurred uploading the wallet to iCloud: "), 1u) << linesOf(log);
    EXPECT_EQ(log.count(L"iCloud: Unknown Error"), 0u);
    // The old bytes must be whole: a failed upload may not leave a shortened or half-written
    // wallet behind.
    EXPECT_EQ(iCloudTestDrive::readFile(cloudFile()), cloud);
    // The merged version is not in the folder's file, so it stays for the next run.
    EXPECT_EQ(conflictNames(), QStringList(QStringLiteral("1.wlt")));
}

TEST_F(iCloudSyncTest, ALocationOfAnotherAccountNeitherCreatesNorFindsTheWallet)
{
    // The folder was signed in to another account after the location was set up.
    iCloudTestDrive::writeFile(drive.container() + QStringLiteral("/.identity"), "00112233445566778899aabbccddeeff");
    const QByteArray local = iCloudTestDrive::readFile(qt(a.walletPath));
    RecordingLog log;
    // Computer A took its token when the fixture was built, so it still carries the former
    // account's while the folder now has another.
    EXPECT_EQ(a.sync(kSyncTwoWay, log), kLinkFailed);
    EXPECT_EQ(log.count(L"Unable to access the wallet at"), 1u) << linesOf(log);
    // The documents folder was not there before the run either; a refused location must not create
    // it.
    EXPECT_FALSE(QFileInfo::exists(drive.documents()));
    EXPECT_EQ(iCloudTestDrive::readFile(qt(a.walletPath)), local);
}

TEST_F(iCloudSyncTest, ConflictVersionsAreMergedOrSavedAndRemovedAfterTheUpload)
{
    putWalletIntoTheFolder();
    // One version can be opened and merged, the other cannot, so a single run takes both paths.
    addConflictVersion(QStringLiteral("1 edited elsewhere.wlt"), L"Extra");
    addCorruptVersion(QStringLiteral("2 damaged.wlt"));
    RecordingLog log;
    EXPECT_EQ(a.sync(kSyncTwoWay, log), kLinkHealthy) << linesOf(log);

    EXPECT_EQ(contentOf(a.walletPath, L"secret").count(L"Extra"), 1u);
    EXPECT_EQ(contentOf(cloudFile().toStdWString(), L"secret"), contentOf(a.walletPath, L"secret"));
    // Both versions count, as the line is also logged for the damaged one, whose merge then fails.
    EXPECT_EQ(log.count(L"Merging a conflict version for Home.wlt"), 2u);
    const std::wstring saved =
        L"A conflict could not be resolved, so a copy of the conflicting file was saved as Home Conflict 1.wlt.";
    // An ASSERT, because the loop below checks nothing when the line is absent.
    ASSERT_EQ(log.count(saved), 1u) << linesOf(log);
    for (const auto& line : log.lines) {
        if (line.text.find(saved) != std::wstring::npos) {
            EXPECT_EQ(line.kind, kLogWarning);
        }
    }
    // Number 1 is the first free name in the computer's sync data folder. The copy is byte for
    // byte the damaged version, so nothing is lost when the version is removed from the folder.
    EXPECT_EQ(iCloudTestDrive::readFile(a.syncDataFolder() + QStringLiteral("/Home Conflict 1.wlt")),
              QByteArray(2048, 'x'));
    EXPECT_TRUE(conflictNames().isEmpty());
}

TEST_F(iCloudSyncTest, OneWayLinksResolveConflictVersionsWithoutMergingThemAndNoSyncLeavesThem)
{
    putWalletIntoTheFolder();
    struct Case {
        uint32_t direction;
        bool versionsStay;
    };
    // When local overwrites remote, the version is removed without its card reaching either side,
    // so one is left in neither wallet. With kSyncNothing the version has to stay where it is.
    for (const Case c : {Case{kSyncLocalOverwritesRemote, false}, Case{kSyncNothing, true}}) {
        addConflictVersion(QStringLiteral("1.wlt"), L"Extra");
        RecordingLog log;
        a.sync(c.direction, log);
        EXPECT_EQ(log.count(L"Merging a conflict version"), 0u) << c.direction;
        EXPECT_EQ(contentOf(a.walletPath, L"secret").count(L"Extra"), 0u) << c.direction;
        EXPECT_EQ(contentOf(cloudFile().toStdWString(), L"secret").count(L"Extra"), 0u) << c.direction;
        EXPECT_EQ(conflictNames().size(), c.versionsStay ? 1 : 0) << c.direction;
        // Clears the version that the no-sync case leaves, so that another case could add the same
        // name again. If the run has already removed it, the call does nothing.
        QFile::remove(drive.documents() + QStringLiteral("/.conflicts/Home.wlt/1.wlt"));
    }
}

TEST_F(iCloudSyncTest, AVersionThatCanBeNeitherMergedNorSavedIsKeptForTheNextRun)
{
    putWalletIntoTheFolder();
    addCorruptVersion(QStringLiteral("damaged.wlt"));
    const QString folder = a.syncDataFolder();
    // Numbers 1 to 99 are the names a saved conflict can get. With all of them taken, the damaged
    // version can be neither merged nor saved, and removing it would lose its only copy.
    for (int n = 1; n <= 99; ++n)
        iCloudTestDrive::writeFile(folder + QStringLiteral("/Home Conflict %1.wlt").arg(n), "taken");

    RecordingLog log;
    a.sync(kSyncTwoWay, log);
    EXPECT_EQ(conflictNames(), QStringList(QStringLiteral("damaged.wlt")));
    EXPECT_EQ(log.count(L"A conflict version of the wallet Home.wlt could not be merged or saved, so it was kept for "
                        L"the next sync."),
              1u)
        << linesOf(log);

    // Once a name is free, the next run saves it and removes the version.
    QFile::remove(folder + QStringLiteral("/Home Conflict 42.wlt"));
    // Now 42 is the only free number, so the search must pass over 1 to 41 and stop there.
    RecordingLog next;
    a.sync(kSyncTwoWay, next);
    EXPECT_EQ(next.count(L"saved as Home Conflict 42.wlt."), 1u) << linesOf(next);
    EXPECT_EQ(iCloudTestDrive::readFile(folder + QStringLiteral("/Home Conflict 42.wlt")), QByteArray(2048, 'x'));
    EXPECT_TRUE(conflictNames().isEmpty());
}

TEST(iCloudSyncTarget, KeepsItsTokenThroughTheSetUpArchive)
{
    iCloudTestDrive drive;
    Sync::TargetClassTable classes;
    // Decoding looks the class up in this table, so it must be registered before Target::decode()
    // is called.
    iCloudTarget::addClassTo(classes);
    const QString token = QStringLiteral("00112233445566778899aabbccddeeff");
    auto target = std::make_shared<iCloudTarget>(token, QStringLiteral("My iCloud"));
    target->setSyncDataFolderName(QStringLiteral("iCloud-1"));
    EXPECT_TRUE(target->isCloud());
    EXPECT_EQ(target->syncLocation()->getKind(), kLocationICloud);

    // The location text is the token as the archive writes it, in Base64 without line breaks.
    const QString location = target->location();
    EXPECT_EQ(location, iCloudTarget::locationFromIdentityToken(token));
    EXPECT_FALSE(location.contains(u'\n'));
    // Undoes the location text by hand: Base64 to bytes, then one streamed QString. The stream
    // version has to match the writer's, as it settles how values are laid out.
    QDataStream value(QByteArray::fromBase64(location.toLatin1()));
    value.setVersion(QDataStream::Qt_6_0);
    QString archived;
    value >> archived;
    EXPECT_EQ(archived, token);

    QByteArray bytes;
    {
        // The block closes the writing stream before its bytes are read back.
        QDataStream out(&bytes, QIODevice::WriteOnly);
        out.setVersion(QDataStream::Qt_6_0);
        target->encode(out);
    }
    QDataStream in(bytes);
    in.setVersion(QDataStream::Qt_6_0);
    const std::shared_ptr<Target> back = Target::decode(in, classes);
    ASSERT_TRUE(back);
    auto* icloud = dynamic_cast<iCloudTarget*>(back.get());
    ASSERT_NE(icloud, nullptr);
    EXPECT_EQ(icloud->identityToken(), token);
    EXPECT_EQ(icloud->name(), QStringLiteral("My iCloud"));
    EXPECT_EQ(icloud->location(), location);
    EXPECT_EQ(icloud->syncDataFolderName(), QStringLiteral("iCloud-1"));
    // A copy must keep the token too, since the location text is made from it.
    EXPECT_EQ(target->copy()->location(), location);
}

TEST(iCloudSyncTarget, WithoutATokenNoneIsStoredAndSettingOneMakesTheClient)
{
    iCloudTestDrive drive;
    Sync::TargetClassTable classes;
    iCloudTarget::addClassTo(classes);
    // A target read from an archive that has no token.
    QByteArray bytes;
    {
        QDataStream out(&bytes, QIODevice::WriteOnly);
        out.setVersion(QDataStream::Qt_6_0);
        // Streamed by hand in the archive's order, beginning with the class name by which decode()
        // finds the class.
        out << QStringLiteral("iCloudTarget") << QString() << QStringLiteral("Old") << QStringLiteral("iCloud-2")
            << QVariantMap();
    }
    QDataStream in(bytes);
    in.setVersion(QDataStream::Qt_6_0);
    const std::shared_ptr<Target> decoded = Target::decode(in, classes);
    auto* target = dynamic_cast<iCloudTarget*>(decoded.get());
    ASSERT_NE(target, nullptr);
    EXPECT_TRUE(target->identityToken().isEmpty());
    // Without a token there is no account to talk to, so the target has no client.
    EXPECT_EQ(target->client(), nullptr);
    RecordingLog log;
    // A target without a client still hands out a view, so callers need no null check here; the
    // view just refuses to create a wallet.
    std::unique_ptr<WalletView> view =
        target->syncLocation()->createWalletView(L"/x/Home.wlt", nullptr, synctesting::plainRun(), log);
    EXPECT_FALSE(view->canCreate());

    // Setting the token later must also make the client, or the target would stay unusable after
    // decoding.
    target->setIdentityToken(QStringLiteral("ffeeddccbbaa99887766554433221100"));
    ASSERT_NE(target->client(), nullptr);
    EXPECT_EQ(target->identityToken(), QStringLiteral("ffeeddccbbaa99887766554433221100"));
}
