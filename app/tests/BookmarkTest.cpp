#include "AppTestSupport.h"
#include "base/testing/ScratchFolder.h"

#include "appkit/BinaryPropertyList.h"
#include "appkit/BookmarkController.h"
#include "appkit/UserPreferences.h"
#include "appkit/testing/AppTestKit.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>

namespace {

// Python's own plistlib, the reference reader and writer of the format.
QByteArray runPython(const QString& script, const QStringList& arguments = {})
{
    QProcess python;
    python.start("/usr/bin/python3", QStringList{"-c", script} + arguments);
    if (!python.waitForFinished(20000) || python.exitCode() != 0) {
        ADD_FAILURE() << python.readAllStandardError().toStdString();
        return QByteArray();
    }
    return python.readAllStandardOutput();
}

// Direct creation always fails, as for a file the system does not let us reach, on a platform
// where the user's approval opens it.
class RefusingAccess : public BookmarkAccess {
public:
    bool approvalGrantsAccess() const override { return true; }
    std::optional<QByteArray> makeBookmarkData(const QString& path) override
    {
        if (!allowed.contains(path))
            return std::nullopt;
        return path.toUtf8();
    }
    std::optional<QString> resolveBookmarkData(const QByteArray& data) override { return QString::fromUtf8(data); }
    QStringList allowed;
};

class BookmarkTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        resetApplicationState();
        QFile::remove(BookmarkController::bookmarkFilePath());
    }
    void TearDown() override
    {
        QFile::remove(BookmarkController::bookmarkFilePath());
        resetApplicationState();
    }
    QString makeFile(const QString& name)
    {
        const QString path = dir.filePath(name);
        QDir().mkpath(QFileInfo(path).path());
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        return path;
    }

    apptesting::ScriptedSeams seams;
    BookmarkController controller;
    ScratchFolder dir;
};

TEST_F(BookmarkTest, PythonReadsOurFileAndWeReadPythons)
{
    const QString wallet = makeFile("Wallet é.wlt");
    const QByteArray data = controller.getBookmarkForUrl(QUrl::fromLocalFile(wallet), 0);
    EXPECT_EQ(data, wallet.toUtf8());
    ASSERT_TRUE(BookmarkController::doesBookmarkFileExist());
    QFile written(BookmarkController::bookmarkFilePath());
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_TRUE(written.readAll().startsWith("bplist00"));
    const QByteArray seen = runPython("import plistlib,sys\n"
                                      "d=plistlib.load(open(sys.argv[1],'rb'),fmt=plistlib.FMT_BINARY)\n"
                                      "assert isinstance(d,dict)\n"
                                      "for k,v in d.items(): assert isinstance(v,bytes); print(k+'|'+v.decode())\n",
                                      {BookmarkController::bookmarkFilePath()});
    EXPECT_EQ(QString::fromUtf8(seen).trimmed(), wallet + "|" + wallet);

    // Many entries, a long key and long data, written by Python.
    runPython("import plistlib,sys\n"
              "d={('/w/%d'%i)+('x'*(i%40)):bytes(range(i%256))*3 for i in range(300)}\n"
              "d['/ünï/cödé']=b''\n"
              "plistlib.dump(d,open(sys.argv[1],'wb'),fmt=plistlib.FMT_BINARY)\n",
              {BookmarkController::bookmarkFilePath()});
    const QMap<QString, QByteArray> read = BookmarkController::getBookmarkDictionary();
    ASSERT_EQ(read.size(), 301);
    EXPECT_EQ(read.value("/w/7xxxxxxx"), QByteArray("\x00\x01\x02\x03\x04\x05\x06", 7).repeated(3));
    EXPECT_TRUE(read.contains(QString::fromUtf8("/ünï/cödé")));
    // Round trip of what we read.
    EXPECT_EQ(BinaryPropertyList::readDictionary(BinaryPropertyList::writeDictionary(read)), read);
}

TEST_F(BookmarkTest, ASavedBookmarkIsAnsweredWithoutAPrompt)
{
    RefusingAccess access;
    BookmarkController controller(access);
    const QString wallet = makeFile("a/Home.wlt");
    controller.saveBookmark("saved", QUrl::fromLocalFile(wallet));
    EXPECT_EQ(controller.getBookmarkForUrl(QUrl::fromLocalFile(wallet), 0), "saved");
    EXPECT_TRUE(seams.alerts.shown().isEmpty());
}

TEST_F(BookmarkTest, TheApprovalPanelAcceptsOnlyTheFileAskedFor)
{
    RefusingAccess access;
    BookmarkController controller(access);
    const QString wallet = makeFile("a/Home.wlt");
    const QString sameNameElsewhere = makeFile("b/Home.wlt");
    const QString otherInSameFolder = makeFile("a/Other.wlt");
    access.allowed = {wallet, sameNameElsewhere, otherInSameFolder};
    // Direct creation fails for the path as asked (the fake allows the panel's choice only).
    const QString asked = dir.filePath("a/./Home.wlt");
    seams.alerts.expect("Approval Prompts");
    seams.panels.answer(sameNameElsewhere);
    seams.panels.answer(otherInSameFolder);
    seams.panels.answer(wallet);
    const QByteArray data = controller.getBookmarkForUrl(QUrl::fromLocalFile(asked), 0);
    EXPECT_EQ(data, wallet.toUtf8());
    ASSERT_EQ(seams.alerts.shown().size(), 1);
    EXPECT_EQ(seams.alerts.shown().first().informativeText,
              "As part of supporting Apple's App Sandbox security, Kestrin may ask you to approve access to certain "
              "files or folders (typically for our Tandrel synchronization engine). Simply select the requested file "
              "or folder and press 'Approve' to give Kestrin your approval to access the file.\r\n\r\nYou'll only be "
              "prompted once for each file or folder that needs approval.");
    const FilePanel& panel = seams.panels.shown().first();
    EXPECT_EQ(panel.title, "Approve Wallet Access");
    EXPECT_EQ(panel.prompt, "Approve");
    EXPECT_TRUE(panel.canChooseFiles);
    EXPECT_FALSE(panel.canChooseDirectories);
    EXPECT_EQ(panel.fileName, "Home.wlt");
    EXPECT_TRUE(UserPreferences::approvalExplanationDisplayed());

    // The explanation never again; Cancel answers nothing and saves nothing.
    const QString another = makeFile("c/Else.wlt");
    seams.panels.answer(QString());
    EXPECT_TRUE(controller.getBookmarkForUrl(QUrl::fromLocalFile(another), 0).isEmpty());
    EXPECT_EQ(seams.alerts.shown().size(), 1);
    EXPECT_FALSE(BookmarkController::getBookmarkDictionary().contains(another));
}

TEST_F(BookmarkTest, AFolderPanelAcceptsOnlyThatFolder)
{
    RefusingAccess access;
    BookmarkController controller(access);
    UserPreferences::setApprovalExplanationDisplayed(true);
    const QString folder = dir.filePath("sync");
    const QString other = dir.filePath("other");
    QDir().mkpath(folder);
    QDir().mkpath(other);
    access.allowed = {other, folder + "/"}; // only the panel's choice, as the panel gives it
    seams.panels.answer(other);
    seams.panels.answer(folder + "/");
    EXPECT_EQ(controller.getBookmarkForUrl(QUrl::fromLocalFile(folder), 1), (folder + "/").toUtf8());
    ASSERT_EQ(seams.panels.shown().size(), 1);
    EXPECT_EQ(seams.panels.shown().first().title, "Approve Folder Access");
    EXPECT_TRUE(seams.panels.shown().first().canChooseDirectories);
    EXPECT_FALSE(seams.panels.shown().first().canChooseFiles);
}

// Linux opens files by their path: where no bookmark can be made (a file that is not there, a server
// address, a folder not made yet) the program's controller asks for no approval, shows no chooser and
// saves nothing, whatever the kind of location.
TEST_F(BookmarkTest, OnLinuxNoApprovalIsAskedForAnyKindOfLocation)
{
    struct Case {
        const char* name;
        QUrl url;
        BookmarkController::Type type;
    };
    const Case cases[] = {
        {"a wallet not there", QUrl::fromLocalFile(dir.filePath("gone/Home.wlt")), BookmarkController::WalletFile},
        {"a folder not there", QUrl::fromLocalFile(dir.filePath("not made/")), BookmarkController::Folder},
        {"an ftp: address", QUrl::fromLocalFile("ftp://user:secret@127.0.0.1:2121/wallets/"),
         BookmarkController::Folder},
        {"a cloud folder", QUrl::fromLocalFile(dir.filePath("iCloud Drive/Kestrin/")), BookmarkController::Folder},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(controller.getBookmarkForUrl(c.url, c.type).isEmpty());
    }
    EXPECT_TRUE(seams.alerts.shown().isEmpty());
    EXPECT_TRUE(seams.panels.shown().isEmpty());
    EXPECT_FALSE(UserPreferences::approvalExplanationDisplayed());
    EXPECT_TRUE(BookmarkController::getBookmarkDictionary().isEmpty());
}

TEST_F(BookmarkTest, UnreadableFilesCountAsEmptyAndRemovingAllLeavesAnEmptyDictionary)
{
    QDir().mkpath(QFileInfo(BookmarkController::bookmarkFilePath()).path());
    for (const QByteArray& bad :
         {QByteArray("not a plist"), QByteArray("bplist00"), QByteArray("bplist00") + QByteArray(40, '\xff')}) {
        QFile file(BookmarkController::bookmarkFilePath());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bad);
        file.close();
        EXPECT_TRUE(BookmarkController::getBookmarkDictionary().isEmpty());
    }
    const QString wallet = makeFile("Home.wlt");
    controller.getBookmarkForUrl(QUrl::fromLocalFile(wallet), 0);
    EXPECT_EQ(BookmarkController::getBookmarkDictionary().size(), 1);
    controller.removeBookmarkForUrl(QUrl::fromLocalFile(wallet));
    EXPECT_TRUE(BookmarkController::getBookmarkDictionary().isEmpty());
    controller.getBookmarkForUrl(QUrl::fromLocalFile(wallet), 0);
    controller.removeAllBookmarks();
    EXPECT_EQ(runPython("import plistlib,sys\nprint(plistlib.load(open(sys.argv[1],'rb')))\n",
                        {BookmarkController::bookmarkFilePath()})
                  .trimmed(),
              "{}");
}

} // namespace
