/*
 * Exercises the wallet facade on whole files: creating, closing, compacting, backing up and
 * converting between formats 12 and 13. Two helpers go straight to the engine, one to build a
 * format 12 wallet and one to read a card's notes back, so conversions are judged by something
 * other than the facade. Opening an older file does not yet give an open wallet: the facade backs
 * the file up and waits, takes the password if there is one, and converts in
 * convertDatabaseToCurrentVersion. A failed conversion ends the waiting and leaves the facade
 * closed.
 */
#include "WalletFileTestSupport.h"

#include "base/QtStrings.h"
#include "walletdb/Category.h"
#include "walletdb/DDCardRec.h"
#include "walletdb/RecordText.h"
#include "walletdb/UniqueId.h"
#include "walletdb/Wallet.h"
#include "walletdb/blockfile/ResultCodes.h"
#include "walletmodel/WalletDatabaseFile.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

namespace {

// A file that cannot be opened gives an empty array, so a missing file shows up as a mismatch in
// the caller's comparison.
QByteArray contentsOf(const QString& path)
{
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    return file.readAll();
}

// Replaces whatever the file held. A failed ASSERT returns from this helper only; the calling test
// goes on.
void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

// A wallet of format 12 with a card "Visa" in the category "Bank"; with a password unless empty.
uint64_t makeFormat12Wallet(const QString& path, const wchar_t* password)
{
    // The constructor argument fixes the format of the file about to be created. The engine goes
    // out of scope on return, before the facade under test opens the file.
    DBWallet::Wallet engine(12);
    bool created = false;
    EXPECT_EQ(engine.openFile(wideCString(path).c_str(), created, 4, 0), 0u);
    EXPECT_EQ(*password ? engine.setPassword(password) : engine.setNoPassword(), 0u);
    auto* category = new DBWallet::Category;
    category->setName(L"Bank");
    // The same id goes to the category and to the card, which is how the card is filed under
    // "Bank"; callers get it back to look the card up.
    const uint64_t categoryId = DBWallet::newUniqueId();
    category->setId(categoryId);
    EXPECT_EQ(engine.appendCategory(category), 0u);
    DBWallet::DDCardRec card;
    EXPECT_EQ(card.CreateCard(L"Visa", categoryId, 0, ~uint64_t(0)), 0u);
    EXPECT_EQ(card.SetCharField(DBWallet::DDCardRec::NOTES, L"PIN 1234"), 0u);
    EXPECT_EQ(engine.addCard(card, true), 0u);
    EXPECT_EQ(engine.commit(), 0u);
    return categoryId;
}

// Reads the notes with a new engine, which takes files of format 12 as well as converted ones.
// Each failed step returns its own text in parentheses, so a failing comparison prints where the
// reading stopped. An empty password skips providePassword.
std::wstring visaNotes(const QString& path, const wchar_t* password, uint64_t categoryId)
{
    DBWallet::Wallet engine;
    bool created = false;
    if (engine.openFile(wideCString(path).c_str(), created, 4, 0) != 0)
        return L"(does not open)";
    if (*password && engine.providePassword(password) != 0)
        return L"(locked)";
    DBWallet::DDCardRec card;
    if (engine.getCardByName(categoryId, L"Visa", card, true) != 0)
        return L"(no card)";
    return DBWallet::recordText(card, DBWallet::DDCardRec::NOTES);
}

} // namespace

TEST(WalletDatabaseFile, OpeningAMissingPathCreatesANoPasswordWallet)
{
    WalletFolder folder;
    const QString path = folder.file("Family.wlt");
    const qint64 before = QDateTime::currentSecsSinceEpoch();
    WalletDatabaseFile wallet;
    WalletError error;
    ASSERT_TRUE(wallet.open(path, folder.file("Backups"), &error)) << error.localizedDescription().toStdString();
    EXPECT_TRUE(wallet.isOpen());
    EXPECT_TRUE(wallet.isNoPasswordWallet());
    EXPECT_EQ(wallet.getDatabaseVersion(), 13);
    EXPECT_EQ(wallet.filePath(), path);
    EXPECT_EQ(wallet.displayName(), "Family.wlt");
    EXPECT_GT(wallet.fileSize(), 0);
    EXPECT_EQ(wallet.fileSize(), QFileInfo(path).size());
    // One second is allowed either way, since the times are compared in whole seconds and the file
    // system may round them.
    EXPECT_GE(wallet.dateModified().toSecsSinceEpoch(), before - 1);
    EXPECT_LE(wallet.dateModified().toSecsSinceEpoch(), QDateTime::currentSecsSinceEpoch() + 1);

    wallet.close();
    // A second close must do nothing. From here on the getters answer with null, zero or invalid
    // values, and compacting without a wallet counts as success.
    wallet.close();
    EXPECT_FALSE(wallet.isOpen());
    EXPECT_TRUE(wallet.filePath().isNull());
    EXPECT_EQ(wallet.fileSize(), 0);
    EXPECT_FALSE(wallet.dateCreated().isValid());
    EXPECT_EQ(wallet.getDatabaseVersion(), 0);
    EXPECT_TRUE(wallet.compactForClose(&error));

    WalletDatabaseFile again;
    ASSERT_TRUE(again.open(path, QString()));
    EXPECT_TRUE(again.isNoPasswordWallet()) << "the stored state, not a new file";
}

TEST(WalletDatabaseFile, CompactingAFreshWalletIsSuccess)
{
    WalletFolder folder;
    WalletDatabaseFile wallet;
    ASSERT_TRUE(wallet.open(folder.file("compact.wlt"), QString()));
    WalletError error;
    EXPECT_TRUE(wallet.compactForClose(&error)) << error.code() << " " << error.localizedDescription().toStdString();
}

TEST(WalletDatabaseFile, AFailedOpenLeavesTheFacadeClosedWithTheEnginesCode)
{
    WalletFolder folder;
    writeFile(folder.file("notes.txt"), QByteArray(2048, 'x'));
    WalletDatabaseFile wallet;
    WalletError error;
    EXPECT_FALSE(wallet.open(folder.file("notes.txt"), folder.file("Backups"), &error));
    EXPECT_FALSE(wallet.isOpen());
    EXPECT_EQ(error.domain(), WalletError::errorDomain);
    EXPECT_NE(error.code(), 0);
    EXPECT_EQ(contentsOf(folder.file("notes.txt")), QByteArray(2048, 'x')) << "a file that is no wallet is left alone";

    // A missing file is created, but the folder it should be in is not. The same facade can be
    // asked to open again after a failure.
    EXPECT_FALSE(wallet.open(folder.file("missing folder/a.wlt"), QString(), &error));
    EXPECT_LT(error.code(), 0) << "a system error, negated";
}

TEST(WalletDatabaseFile, ConversionInPlaceAndErrorsWithoutAWallet)
{
    WalletFolder folder;
    const QString path = folder.file("Convert.wlt");
    WalletDatabaseFile wallet;
    WalletError error;
    EXPECT_FALSE(wallet.convertDatabaseToVersion(12, &error));
    EXPECT_EQ(error.code(), DBWallet::DBA_DATABASE_NOT_OPEN);
    ASSERT_TRUE(wallet.open(path, QString()));
    // Format 13 goes down to 12 under the same path; 14 lies above the highest supported version
    // and is refused.
    EXPECT_TRUE(wallet.convertDatabaseToVersion(12, &error)) << error.localizedDescription().toStdString();
    EXPECT_EQ(wallet.getDatabaseVersion(), 12);
    EXPECT_EQ(wallet.filePath(), path);
    EXPECT_FALSE(wallet.convertDatabaseToVersion(14, &error));
    EXPECT_EQ(error.code(), DBWallet::DBW_DATABASE_VERSION);
}

TEST(WalletDatabaseFile, ClassConstants)
{
    EXPECT_EQ(WalletDatabaseFile::minSupportedDatabaseVersion(), 12);
    EXPECT_EQ(WalletDatabaseFile::maxSupportedDatabaseVersion(), 13);
    EXPECT_EQ(WalletDatabaseFile::defaultDatabaseVersion(), 13);
    EXPECT_EQ(WalletDatabaseFile::defaultCardType(), 17u);
    EXPECT_TRUE(WalletDatabaseFile::isCreditCardType(0));
    EXPECT_FALSE(WalletDatabaseFile::isCreditCardType(20));
    EXPECT_TRUE(WalletDatabaseFile::isPictureCardType(20));
    EXPECT_EQ(WalletDatabaseFile::defaultCategoryIconNumber(), 1);
    EXPECT_EQ(WalletDatabaseFile::cardFieldIdBaseOffset(), 0x8016u);
    // Key 0 lies 7 above the base offset, 0x8016 + 7 = 0x801D, and key 3 three further on at
    // 0x8020.
    EXPECT_EQ(WalletDatabaseFile::key0Id(), 0x801Du);
    EXPECT_EQ(WalletDatabaseFile::key3Id(), 0x8020u);
    EXPECT_EQ(WalletDatabaseFile::defaultIconForCardType(5).iconNumber(), 8) << "the passport's icon";

    uint8_t hash[16] = {};
    // The text is hashed as UTF-16 without a terminator, so a single letter makes two bytes.
    // Hashing the one UTF-8 byte 61 would give another digest.
    WalletDatabaseFile::GetHash(hash, "a");
    // MD5 of the UTF-16LE bytes 61 00.
    const uint8_t expected[16] = {0x41, 0x44, 0xe1, 0x95, 0xf4, 0x6d, 0xe7, 0x8a,
                                  0x36, 0x23, 0xda, 0x73, 0x64, 0xd0, 0x4f, 0x11};
    // Copied into vectors because EXPECT_EQ on two arrays would compare their addresses.
    EXPECT_EQ(std::vector<uint8_t>(hash, hash + 16), std::vector<uint8_t>(expected, expected + 16));
}

TEST(WalletDatabaseFile, OnlyVersions12And13CanBeMadeCurrent)
{
    ASSERT_EQ(WalletDatabaseFile::currentDatabaseVersion(), 13);
    for (int ignored : {11, 14, 0, -1}) {
        WalletDatabaseFile::setCurrentDatabaseVersion(ignored);
        EXPECT_EQ(WalletDatabaseFile::currentDatabaseVersion(), 13) << ignored;
    }
    WalletDatabaseFile::setCurrentDatabaseVersion(12);
    EXPECT_EQ(WalletDatabaseFile::currentDatabaseVersion(), 12);
    // The setting is static and outlives this test, so 13 is put back for the tests that run after
    // it in the same process.
    WalletDatabaseFile::setCurrentDatabaseVersion(13);
}

TEST(WalletDatabaseFile, AskingWhetherAMissingFileNeedsConvertingCreatesNothing)
{
    WalletFolder folder;
    EXPECT_FALSE(WalletDatabaseFile::walletNeedsConverting(folder.file("nothing.wlt")));
    EXPECT_FALSE(QFile::exists(folder.file("nothing.wlt")));

    WalletDatabaseFile wallet;
    ASSERT_TRUE(wallet.open(folder.file("current.wlt"), QString()));
    wallet.close();
    EXPECT_FALSE(WalletDatabaseFile::walletNeedsConverting(folder.file("current.wlt")));
}

TEST(WalletDatabaseFile, BackupsAreCompleteBeforeTheyReplaceAnOlderOne)
{
    WalletFolder folder;
    // The second dot checks how the backup is named: only the last extension is cut off, giving
    // "My.Family Backup.wlt" and not "My Backup.wlt".
    const QString path = folder.file("My.Family.wlt");
    writeFile(path, "wallet bytes");
    const QString backups = folder.file("Upgrade Backups/nested");
    const QString backup = backups + "/My.Family Backup.wlt";
    QDir().mkpath(backups);
    writeFile(backup, "an older backup");
    {
        // The block ends the facade's life before the check that follows it, because its
        // destructor deletes a backup that is still there.
        WalletDatabaseFile wallet;
        ASSERT_TRUE(wallet.createBackupFile(path, backups));
        EXPECT_EQ(wallet.backupFileName(), backup);
        EXPECT_EQ(contentsOf(backup), "wallet bytes");
        EXPECT_EQ(QDir(backups).entryList(QDir::Files), QStringList{"My.Family Backup.wlt"}) << "no temporary left";

        // Restoring puts the backed up bytes over the damaged file, removes the backup and forgets
        // its name.
        writeFile(path, "damaged");
        wallet.restoreBackupFile(path);
        EXPECT_EQ(contentsOf(path), "wallet bytes");
        EXPECT_FALSE(QFile::exists(backup));
        EXPECT_TRUE(wallet.backupFileName().isNull());

        ASSERT_TRUE(wallet.createBackupFile(path, folder.file("fresh")));
        EXPECT_TRUE(QFile::exists(folder.file("fresh/My.Family Backup.wlt"))) << "the folder is made";
    }
    EXPECT_FALSE(QFile::exists(folder.file("fresh/My.Family Backup.wlt"))) << "a backup never outlives its facade";

    // A folder that cannot be made: its parent is a file.
    WalletDatabaseFile wallet;
    EXPECT_FALSE(wallet.createBackupFile(path, path + "/Backups"));
    EXPECT_TRUE(wallet.backupFileName().isNull());
    // The folder is empty by now, as the restore above removed the one backup in it, so any file
    // found would be a leftover of this failed copy.
    EXPECT_FALSE(wallet.createBackupFile(folder.file("missing.wlt"), backups));
    EXPECT_EQ(QDir(backups).entryList(QDir::Files), QStringList{}) << "a failed copy leaves nothing";
}

TEST(WalletDatabaseFile, AnOlderFileIsNeverUpgradedWithoutABackup)
{
    WalletFolder folder;
    const QString path = folder.file("Old.wlt");
    {
        DBWallet::Wallet older(12);
        bool created = false;
        ASSERT_EQ(older.openFile(wideCString(path).c_str(), created, 4, 0), 0u);
    }
    const QByteArray before = contentsOf(path);
    // A plain file where the backup folder's parent should be makes the folder impossible to
    // create. The backup comes before any change to the old file, so the open fails with the file
    // as it was.
    writeFile(folder.file("not a folder"), "x");
    WalletDatabaseFile wallet;
    WalletError error;
    EXPECT_FALSE(wallet.open(path, folder.file("not a folder/Backups"), &error));
    EXPECT_EQ(error.code(), DBWallet::DBW_UNABLE_TO_BACKUP);
    EXPECT_FALSE(wallet.isOpen());
    EXPECT_EQ(contentsOf(path), before) << "the old file is untouched";
}

TEST(WalletDatabaseFile, AnOlderWalletWaitsBackedUpForItsPasswordThenConverts)
{
    WalletFolder folder;
    const QString path = folder.file("Old.wlt");
    const uint64_t bank = makeFormat12Wallet(path, L"pw");
    const QString backup = folder.file("Backups/Old Backup.wlt");

    WalletDatabaseFile wallet;
    WalletError error;
    // Success here means that the file was accepted and backed up, not that a wallet is open. A
    // caller has to ask doesRequireConversion before using the wallet.
    ASSERT_TRUE(wallet.open(path, folder.file("Backups"), &error)) << error.localizedDescription().toStdString();
    EXPECT_TRUE(wallet.doesRequireConversion());
    EXPECT_FALSE(wallet.isOpen());
    EXPECT_TRUE(wallet.filePath().isNull()) << "no wallet until it is converted";
    EXPECT_EQ(wallet.displayName(), "Old.wlt");
    EXPECT_TRUE(QFile::exists(backup));
    EXPECT_EQ(contentsOf(backup), contentsOf(path));
    EXPECT_FALSE(wallet.isNoPasswordWallet());
    EXPECT_TRUE(wallet.passwordTime().isValid()) << "the old file's";

    // While it waits, the facade checks the password against the old file. A wrong one is counted
    // and does not prevent the next attempt.
    EXPECT_FALSE(wallet.providePassword("wrong"));
    EXPECT_EQ(wallet.keyFailureCount(), 1);
    ASSERT_TRUE(wallet.providePassword("pw"));

    bool converted = false;
    QStringList failedCards;
    // The second argument decides whether the backup is deleted after success; false keeps it
    // until deleteBackupFile is called or the facade is destroyed.
    ASSERT_TRUE(wallet.convertDatabaseToCurrentVersion(&converted, false, &failedCards, &error))
        << error.localizedDescription().toStdString();
    EXPECT_TRUE(converted);
    EXPECT_TRUE(failedCards.isEmpty());
    EXPECT_FALSE(wallet.doesRequireConversion());
    EXPECT_EQ(wallet.getDatabaseVersion(), 13);
    EXPECT_EQ(wallet.filePath(), path);
    EXPECT_TRUE(QFile::exists(backup)) << "kept until it is deleted";
    wallet.deleteBackupFile();
    EXPECT_FALSE(QFile::exists(backup));
    // Closed so that the engine in visaNotes can read the file by itself. The converted wallet
    // still opens with the old password.
    wallet.close();
    EXPECT_EQ(visaNotes(path, L"pw", bank), L"PIN 1234");
}

TEST(WalletDatabaseFile, AnOlderNoPasswordWalletConvertsWithoutAPassword)
{
    WalletFolder folder;
    const QString path = folder.file("Open.wlt");
    const uint64_t bank = makeFormat12Wallet(path, L"");
    {
        WalletDatabaseFile wallet;
        ASSERT_TRUE(wallet.open(path, folder.file("Backups")));
        EXPECT_TRUE(wallet.isNoPasswordWallet()) << "asked of the old file";
        bool converted = false;
        ASSERT_TRUE(wallet.convertDatabaseToCurrentVersion(&converted, true, nullptr));
        EXPECT_TRUE(converted);
        EXPECT_TRUE(wallet.isNoPasswordWallet());
        EXPECT_FALSE(QFile::exists(folder.file("Backups/Open Backup.wlt"))) << "deleted as asked";
    }
    EXPECT_EQ(visaNotes(path, L"", bank), L"PIN 1234");
}

TEST(WalletDatabaseFile, AFailedConversionLeavesTheOldFileAndCloses)
{
    WalletFolder folder;
    const QString path = folder.file("Locked.wlt");
    const uint64_t bank = makeFormat12Wallet(path, L"pw");
    const QByteArray before = contentsOf(path);
    WalletDatabaseFile wallet;
    ASSERT_TRUE(wallet.open(path, folder.file("Backups")));
    // Starts as true so that the check below proves the call wrote false.
    bool converted = true;
    WalletError error;
    EXPECT_FALSE(wallet.convertDatabaseToCurrentVersion(&converted, false, nullptr, &error)) << "no password given";
    EXPECT_FALSE(converted);
    EXPECT_EQ(error.code(), DBWallet::DBW_PASSWORD_NOT_GIVEN);
    // The failure drops the waiting state too, so another try has to start with open.
    EXPECT_FALSE(wallet.doesRequireConversion());
    EXPECT_FALSE(wallet.isOpen());
    EXPECT_EQ(contentsOf(path), before);
    EXPECT_EQ(visaNotes(path, L"pw", bank), L"PIN 1234");
}

TEST(WalletDatabaseFile, WithNothingWaitingConversionIsSuccessWithoutWork)
{
    WalletFolder folder;
    WalletDatabaseFile wallet;
    ASSERT_TRUE(wallet.open(folder.file("current.wlt"), QString()));
    EXPECT_FALSE(wallet.doesRequireConversion());
    bool converted = true;
    // Both outputs start with values that would give away a write: converted is set to false,
    // while the list is left as it was.
    QStringList failedCards{"left over"};
    EXPECT_TRUE(wallet.convertDatabaseToCurrentVersion(&converted, true, &failedCards));
    EXPECT_FALSE(converted);
    EXPECT_EQ(failedCards, QStringList{"left over"}) << "nothing handed out";
    EXPECT_EQ(wallet.getDatabaseVersion(), 13);
}
