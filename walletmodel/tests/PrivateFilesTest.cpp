// Wallets, backups, exports, imports and extracted attachments belong to their owner alone, and
// no other user of the machine can make them be written somewhere else.
#include "ModelTestSupport.h"

#include "base/QtStrings.h"
#include "base/posix/PosixFileSystem.h"
#include "base/testing/SharedFolderAttack.h"
#include "walletdb/DDCardRec.h"
#include "walletmodel/xml/WltXmlConverter.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// Reads the entry itself with lstat, so a link would show its own mode and not that of the file it
// points to. The mask drops the file type and keeps the permission bits: 0100600 comes back as
// 0600. If lstat fails, the zeroed struct gives 0, which matches none of the modes expected below.
mode_t modeOf(const QString& path)
{
    struct stat status = {};
    lstat(path.toLocal8Bit().constData(), &status);
    return status.st_mode & 07777;
}

// A file that cannot be opened gives the same empty result as an empty file. The shared folder
// test relies on this when its target does not exist yet.
QByteArray readPrivateFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Creates the file or truncates the one that is there. A failed ASSERT leaves just this helper, so
// the calling test is marked as failed but runs on.
void writePrivateFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_EQ(file.write(bytes), bytes.size());
}

std::wstring wide(const QString& path) { return path.toStdWString(); }

// Has to agree with the link planted below: the temporary name is expected to be "WLT", this part
// and ".tmp", which gives WLTPLANTEDPLANT.tmp.
std::string fixedNamePart() { return "PLANTEDPLANT"; }

// Under a umask that would leave files readable by everyone.
class PrivateFilesTest : public ::testing::Test {
protected:
    // With this mask a file created with 0666 ends as 0644, so a mode of 0600 can come only from
    // code that asks for it. The mask belongs to the whole process, hence the old one is kept for
    // TearDown.
    void SetUp() override { m_umask = umask(022); }
    void TearDown() override
    {
        umask(m_umask);
        // The replacement is static and would outlive the test. TearDown also runs after a failed
        // ASSERT, so later tests get the usual names back.
        platformlibposix::PosixFileSystem::replaceTemporaryNamePart(nullptr);
    }

    // A wallet with one card holding an attachment, made through the engine.
    QString makeWallet(const QString& name)
    {
        // The card's id goes into the fixture because the tests need it to attach and extract. The
        // engine is closed before the path is returned, so that a test can open the same file
        // itself.
        const QString path = folder.file(name);
        EngineWallet engine(path);
        const uint64_t category = engine.addCategory(L"Papers");
        cardId = engine.addCard(L"Contract", category, 17);
        engine.close();
        return path;
    }

    WalletFolder folder;
    uint64_t cardId = 0;
    mode_t m_umask = 0;
};

} // namespace

TEST_F(PrivateFilesTest, WalletsBackupsExportsImportsAndAttachmentsAreTheOwnersAlone)
{
    const QString wallet = makeWallet("wallet.wlt");
    EXPECT_EQ(modeOf(wallet), 0600u);

    {
        // The block ends this opening of the wallet before the exports below read the same file.
        OpenWallet open(wallet);
        WalletError error(0);
        writePrivateFile(folder.file("contract.pdf"), QByteArray(3000, 'c'));
        ASSERT_TRUE(
            open.file.updateCardWithAttachment(cardId, CardAttachment(folder.file("contract.pdf"), false), &error));
        // QFile creates contract.pdf as 0644 under this umask, so the 0600 expected of the extract
        // cannot have been copied from the source file.
        ASSERT_TRUE(open.file.extractAttachmentForCard(cardId, folder.file("extracted.pdf"), &error));
        EXPECT_EQ(modeOf(folder.file("extracted.pdf")), 0600u);

        // The folder does not exist yet and has to be made by the call. It needs 0700 rather than
        // 0600 because its owner cannot enter a directory without the execute bit.
        ASSERT_TRUE(open.file.createBackupFile(wallet, folder.file("Backups")));
        EXPECT_EQ(modeOf(folder.file("Backups")), 0700u);
        EXPECT_EQ(modeOf(folder.file("Backups/wallet Backup.wlt")), 0600u);
    }

    WltXmlConverter::exportToFile(wide(wallet).c_str(), wide(folder.file("plain.xml")).c_str(), true, nullptr, false);
    EXPECT_EQ(modeOf(folder.file("plain.xml")), 0600u);
    WltXmlConverter::importFromFile(wide(folder.file("plain.xml")).c_str(), wide(folder.file("imported.wlt")).c_str(),
                                    nullptr);
    EXPECT_EQ(modeOf(folder.file("imported.wlt")), 0600u);

    // A file that is replaced keeps the mode its owner gave it.
    chmod(folder.file("plain.xml").toLocal8Bit().constData(), 0640);
    // 0640 differs both from the 0600 of a new export and from the 0644 the umask would leave, so
    // finding it again shows that the mode was carried over from the replaced file.
    WltXmlConverter::exportToFile(wide(wallet).c_str(), wide(folder.file("plain.xml")).c_str(), true, nullptr, false);
    EXPECT_EQ(modeOf(folder.file("plain.xml")), 0640u);
    chmod(folder.file("imported.wlt").toLocal8Bit().constData(), 0640);
    WltXmlConverter::importFromFile(wide(folder.file("plain.xml")).c_str(), wide(folder.file("imported.wlt")).c_str(),
                                    nullptr);
    EXPECT_EQ(modeOf(folder.file("imported.wlt")), 0640u);
    EXPECT_EQ(QDir(folder.path()).entryList({"*.tmp"}, QDir::Files), QStringList()) << "no temporary left";
}

TEST_F(PrivateFilesTest, ALinkPlantedUnderEveryTemporaryNameIsNeverWrittenThrough)
{
    const QString wallet = makeWallet("wallet.wlt");
    // Must come before the name part is replaced: from then on the temporary name is taken and an
    // export is expected to fail. Its bytes are kept to show later that the failed export left
    // them alone.
    WltXmlConverter::exportToFile(wide(wallet).c_str(), wide(folder.file("plain.xml")).c_str(), true, nullptr, false);
    const QByteArray oldExport = readPrivateFile(folder.file("plain.xml"));
    writePrivateFile(folder.file("imported.wlt"), "the old wallet");
    writePrivateFile(folder.file("victim"), "the victim's own file");
    platformlibposix::PosixFileSystem::replaceTemporaryNamePart(fixedNamePart);
    // A symbolic link to the victim now waits under the one name the code can come up with, so
    // trying again with another name cannot help it.
    ASSERT_TRUE(QFile::link(folder.file("victim"), folder.file("WLTPLANTEDPLANT.tmp")));

    // Tells a refusal from a success. Another type of exception is not caught here and fails the
    // test by itself.
    const auto fails = [](const std::function<void()>& step) {
        try {
            step();
        } catch (const WltXmlConverter::Exception&) {
            return true;
        }
        return false;
    };
    EXPECT_TRUE(fails([&] {
        WltXmlConverter::exportToFile(wide(wallet).c_str(), wide(folder.file("plain.xml")).c_str(), true, nullptr,
                                      false);
    }));
    EXPECT_TRUE(fails([&] {
        WltXmlConverter::importFromFile(wide(folder.file("plain.xml")).c_str(),
                                        wide(folder.file("imported.wlt")).c_str(), nullptr);
    }));
    OpenWallet open(wallet);
    WalletError error(0);
    writePrivateFile(folder.file("contract.pdf"), QByteArray(300, 'c'));
    // Attaching is expected to work even with the temporary name blocked. The extraction after it
    // is expected to fail, and it reports this by returning false where the converter throws.
    ASSERT_TRUE(open.file.updateCardWithAttachment(cardId, CardAttachment(folder.file("contract.pdf"), false), &error));
    writePrivateFile(folder.file("extracted.pdf"), "older extract");
    EXPECT_FALSE(open.file.extractAttachmentForCard(cardId, folder.file("extracted.pdf"), &error));

    // A refusal alone is not enough: the victim must not have been written through the link, and
    // the three older targets must still hold their former bytes.
    EXPECT_EQ(readPrivateFile(folder.file("victim")), "the victim's own file");
    EXPECT_EQ(readPrivateFile(folder.file("plain.xml")), oldExport);
    EXPECT_EQ(readPrivateFile(folder.file("imported.wlt")), "the old wallet");
    EXPECT_EQ(readPrivateFile(folder.file("extracted.pdf")), "older extract");
    // The planted link itself must also survive, neither removed nor replaced by a real file.
    EXPECT_TRUE(QFileInfo(folder.file("WLTPLANTEDPLANT.tmp")).isSymLink());
}

namespace {

// What the user writes into a folder another user may change every entry of; `target` is the
// file meant to be written.
struct SharedFolderStep {
    const char* what;
    const char* target;
    // When set, the loop writes a short older file under the target's name before the operation
    // runs.
    bool targetExists;
    // Does the whole operation on files the loop has prepared. It may fail by throwing
    // WltXmlConverter::Exception, which the loop catches.
    std::function<void(const SharedFolderAttack&, uint64_t cardId)> run;
};

QString sharedFile(const SharedFolderAttack& attack, const char* name)
{
    return QString::fromStdWString(attack.shared(name));
}

const SharedFolderStep kSharedFolderSteps[] = {
    {"an export to a new file", "plain.xml", false,
     [](const SharedFolderAttack& attack, uint64_t) {
         WltXmlConverter::exportToFile(attack.shared("wallet.wlt").c_str(), attack.shared("plain.xml").c_str(), true,
                                       nullptr, false);
     }},
    {"an export over an older one", "plain.xml", true,
     [](const SharedFolderAttack& attack, uint64_t) {
         WltXmlConverter::exportToFile(attack.shared("wallet.wlt").c_str(), attack.shared("plain.xml").c_str(), true,
                                       nullptr, false);
     }},
    {"an import over an older wallet", "imported.wlt", true,
     [](const SharedFolderAttack& attack, uint64_t) {
         WltXmlConverter::importFromFile(attack.shared("source.xml").c_str(), attack.shared("imported.wlt").c_str(),
                                         nullptr);
     }},
    {"an attachment extracted over an older copy", "extracted.pdf", true,
     [](const SharedFolderAttack& attack, uint64_t cardId) {
         OpenWallet open(sharedFile(attack, "wallet.wlt"));
         WalletError error(0);
         // The result is dropped on purpose: failing is allowed here, and the loop judges by what
         // is left in the folder.
         open.file.extractAttachmentForCard(cardId, sharedFile(attack, "extracted.pdf"), &error);
     }},
};

} // namespace

TEST_F(PrivateFilesTest, LinksSwappedInAtEveryStepInASharedFolderDestroyNothingAndNeverBecomeTheFile)
{
    if (!SharedFolderAttack::possible())
        GTEST_SKIP() << "becoming another user takes root";
    for (const SharedFolderStep& operation : kSharedFolderSteps) {
        // Step 0 strikes at every step; then at each single step until the operation takes no more.
        for (int step = 0;; ++step) {
            // A new folder and wallet for each step, so that nothing an earlier strike changed can
            // affect the next run.
            SharedFolderAttack attack;
            const QString wallet = sharedFile(attack, "wallet.wlt");
            {
                EngineWallet engine(wallet);
                cardId = engine.addCard(L"Contract", engine.addCategory(L"Papers"), 17);
            }
            {
                OpenWallet open(wallet);
                WalletError error(0);
                writePrivateFile(sharedFile(attack, "contract.pdf"), QByteArray(300, 'c'));
                ASSERT_TRUE(open.file.updateCardWithAttachment(
                    cardId, CardAttachment(sharedFile(attack, "contract.pdf"), false), &error));
            }
            // Made for all operations although only the import reads it, and before strikeAt, so
            // that the preparation runs undisturbed.
            WltXmlConverter::exportToFile(wallet.toStdWString().c_str(), attack.shared("source.xml").c_str(), true,
                                          nullptr, false);
            if (operation.targetExists)
                writePrivateFile(sharedFile(attack, operation.target), "the older file");
            const QByteArray before = readPrivateFile(sharedFile(attack, operation.target));
            // The inputs and the target are exempted, so a link found at the target afterwards was
            // put there by the operation.
            attack.leaveAlone({"wallet.wlt", "contract.pdf", "source.xml", operation.target});
            attack.strikeAt(step);
            try {
                operation.run(attack, cardId);
            } catch (const WltXmlConverter::Exception&) {
            }
            // Stopped before the checks, so that the folder no longer changes while they read it.
            attack.stop();
            const std::string where = std::string(operation.what) + ", striking at step " + std::to_string(step);
            ASSERT_FALSE(attack.failedToStrike()) << where;
            EXPECT_TRUE(attack.victimIntact()) << where;
            EXPECT_FALSE(SharedFolderAttack::isLink(attack.shared(operation.target))) << where;
            const QByteArray after = readPrivateFile(sharedFile(attack, operation.target));
            // The target must be untouched or completely new. The older file has 14 bytes and the
            // extracted attachment 300, so a result cut to nothing or to a few bytes fails both
            // halves.
            EXPECT_TRUE(after == before || (after.size() > 100 && after != before)) << where;
            // Ends once the operation took fewer steps than the one to be struck. With five steps,
            // the runs are 0 to 6, and run 6 is the first with nothing to strike. Run 0 never ends
            // the loop.
            if (step > 0 && attack.steps() < step)
                break;
        }
    }
}
