/*
 * Checks sync targets: the names they show, their copies, the bytes they are coded to and the
 * wallet files listed from their folder. Round trips go through encoded and decoded, which fix the
 * same stream version on both sides; decoding picks the class from the name at the front of the
 * bytes, with the help of a class table. TestCloudTarget plays a class such a table has to be told
 * about, while FolderTarget decodes with an empty table. The last test covers how ObjectHolder
 * compares and shares what it holds.
 */
#include "base/qt/ErrorObject.h"
#include "base/testing/ScratchFolder.h"
#include "sync/locations/CloudTarget.h"
#include "sync/locations/FolderSyncLocation.h"
#include "sync/locations/FolderTarget.h"
#include "sync/locations/ObjectHolder.h"
#include "sync/locations/TargetClassTable.h"

#include <QIODevice>
#include <QRegularExpression>
#include <gtest/gtest.h>

#include <fstream>

namespace {

// The version is fixed because one test compares these bytes with bytes written by hand; with the
// default version the layout could change with the Qt used for the build.
QByteArray encoded(const Target& target)
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out.setVersion(QDataStream::Qt_6_0);
    target.encode(out);
    return bytes;
}

// With the default empty table a FolderTarget still decodes, but a TestCloudTarget comes back as
// null, as does input that is cut short.
std::shared_ptr<Target> decoded(const QByteArray& bytes, const Sync::TargetClassTable& classes = {})
{
    QDataStream in(bytes);
    in.setVersion(QDataStream::Qt_6_0);
    return Target::decode(in, classes);
}

// A cloud service's target with a value of its own, added to a table as the sync locations add
// theirs.
class TestCloudTarget : public CloudTarget {
public:
    // The location handed over is just a folder location built on nulls. The kind comes from the
    // override below, so the target says Google Drive whatever location it holds.
    TestCloudTarget() : CloudTarget(std::make_unique<Sync::FolderSyncLocation>(nullptr, nullptr)) {}
    QString className() const override { return QStringLiteral("TestCloudTarget"); }
    Sync::SyncLocationKind kind() const override { return Sync::kLocationGoogleDrive; }
    QString account;

protected:
    std::shared_ptr<Target> makeEmpty() const override { return std::make_shared<TestCloudTarget>(); }
    void encodeValues(QDataStream& out) const override
    {
        // The base's values go first, and decodeValues reads them first too. The stream carries no
        // field names, so a different order on one side would put one value into another's place.
        CloudTarget::encodeValues(out);
        out << account;
    }
    void decodeValues(QDataStream& in) override
    {
        CloudTarget::decodeValues(in);
        in >> account;
    }
};

} // namespace

TEST(Target, NamesShownAndServiceName)
{
    FolderTarget unnamed(QStringLiteral("/home/u/Sync"), QString());
    EXPECT_EQ(unnamed.userFriendlyName(), QStringLiteral("/home/u/Sync"));
    unnamed.setName(QStringLiteral("Box"));
    EXPECT_EQ(unnamed.userFriendlyName(), QStringLiteral("Box"));
    // A new name is passed on to the sync location as well, so both have to agree after setName.
    EXPECT_EQ(unnamed.syncLocation()->getName(), L"Box");
    EXPECT_EQ(unnamed.className(), QStringLiteral("FolderTarget"));
    EXPECT_EQ(unnamed.serviceName(), QStringLiteral("Folder"));
    EXPECT_FALSE(unnamed.isCloud());
    EXPECT_EQ(unnamed.syncLocation()->getKind(), Sync::kLocationFolder);

    TestCloudTarget cloud;
    EXPECT_TRUE(cloud.isCloud());
    // The service name is the class name without its "Target" ending: TestCloudTarget gives
    // TestCloud, as FolderTarget gave Folder above.
    EXPECT_EQ(cloud.serviceName(), QStringLiteral("TestCloud"));
    EXPECT_EQ(cloud.email(), QString());
    EXPECT_FALSE(cloud.updateFromTarget(unnamed));
}

TEST(Target, GeneratedSyncDataFolderNames)
{
    FolderTarget target(QStringLiteral("/a"), QStringLiteral("A"));
    const QRegularExpression form(QStringLiteral("^Folder-[0-9a-f]{16}$"));
    target.generateSyncDataFolderName();
    const QString first = target.syncDataFolderName();
    EXPECT_TRUE(form.match(first).hasMatch()) << first.toStdString();
    // A second call replaces a name that is already there, so a caller that wants to keep the old
    // folder must not call it again.
    target.generateSyncDataFolderName();
    EXPECT_TRUE(form.match(target.syncDataFolderName()).hasMatch());
    EXPECT_NE(target.syncDataFolderName(), first);
}

TEST(Target, ACopyCodedAndDecodedKeepsItsValuesButNotItsOriginal)
{
    auto held = std::make_shared<FolderTarget>(QStringLiteral("/home/u/Sync"), QStringLiteral("My \u00e9 Box"));
    held->generateSyncDataFolderName();

    // The copy has the same class and points back to the target it was made from, but has a sync
    // location of its own, so renaming it leaves the original's name alone.
    std::shared_ptr<Target> copy = held->copy();
    ASSERT_NE(dynamic_cast<FolderTarget*>(copy.get()), nullptr);
    EXPECT_EQ(copy->onTargetLinksArray(), held);
    EXPECT_NE(copy->syncLocation(), held->syncLocation());
    copy->setName(QStringLiteral("Edited"));
    EXPECT_EQ(held->name(), QStringLiteral("My \u00e9 Box"));
    // Puts the original name back, so that the decoded target can be compared with held below.
    copy->setName(held->name());

    std::shared_ptr<Target> back = decoded(encoded(*copy));
    ASSERT_NE(back, nullptr);
    ASSERT_NE(dynamic_cast<FolderTarget*>(back.get()), nullptr);
    EXPECT_EQ(back->location(), held->location());
    EXPECT_EQ(back->name(), held->name());
    EXPECT_EQ(back->syncDataFolderName(), held->syncDataFolderName());
    // The link to the original is not part of the bytes; a decoded target starts without one.
    EXPECT_EQ(back->onTargetLinksArray(), nullptr);
    EXPECT_EQ(back->syncLocation()->getKind(), Sync::kLocationFolder);
}

TEST(Target, CodingIsByPositionAfterTheClassName)
{
    // Built by hand: the class name, then location, name and sync data folder name.
    QByteArray bytes;
    {
        QDataStream out(&bytes, QIODevice::WriteOnly);
        out.setVersion(QDataStream::Qt_6_0);
        out << QStringLiteral("FolderTarget") << QStringLiteral("/l") << QStringLiteral("N")
            << QStringLiteral("Folder-00000000000000ff");
    }
    FolderTarget target(QStringLiteral("/l"), QStringLiteral("N"));
    target.setSyncDataFolderName(QStringLiteral("Folder-00000000000000ff"));
    // Equal bytes show that the four strings are everything written, in this order. A field added
    // or moved in encode would break the reading of bytes stored earlier, and this line would
    // tell.
    EXPECT_EQ(encoded(target), bytes);

    std::shared_ptr<Target> back = decoded(bytes);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->location(), QStringLiteral("/l"));

    // Cut short, an unknown class, an abstract class: nothing.
    EXPECT_EQ(decoded(bytes.left(bytes.size() - 3)), nullptr);
    EXPECT_EQ(decoded(QByteArray()), nullptr);
    QByteArray unknown;
    {
        QDataStream out(&unknown, QIODevice::WriteOnly);
        out.setVersion(QDataStream::Qt_6_0);
        out << QStringLiteral("MarsTarget") << QStringLiteral("/l") << QStringLiteral("N") << QString();
    }
    EXPECT_EQ(decoded(unknown), nullptr);
    unknown.replace("M\0a\0r\0s\0", 8, "C\0l\0o\0u\0d\0", 10);
    EXPECT_EQ(decoded(unknown), nullptr);
}

TEST(Target, ClassesOfTheTableDecodeWithTheirOwnValues)
{
    Sync::TargetClassTable classes;
    classes.add(QStringLiteral("TestCloudTarget"), [] { return std::make_shared<TestCloudTarget>(); });
    TestCloudTarget cloud;
    cloud.setLocation(QStringLiteral("/remote"));
    cloud.account = QStringLiteral("acct-1");
    std::shared_ptr<Target> back = decoded(encoded(cloud), classes);
    auto* backCloud = dynamic_cast<TestCloudTarget*>(back.get());
    ASSERT_NE(backCloud, nullptr);
    EXPECT_EQ(backCloud->account, QStringLiteral("acct-1"));
    EXPECT_EQ(backCloud->location(), QStringLiteral("/remote"));

    ASSERT_NE(classes.make(QStringLiteral("TestCloudTarget")), nullptr);
    EXPECT_EQ(classes.make(QStringLiteral("TestCloudTarget"))->kind(), Sync::kLocationGoogleDrive);
    // FolderTarget was not added to this table, yet it can be made: the class is known to a table
    // from the start.
    ASSERT_NE(classes.make(QStringLiteral("FolderTarget")), nullptr);
    EXPECT_EQ(classes.make(QStringLiteral("FolderTarget"))->kind(), Sync::kLocationFolder);
    // An abstract class makes no targets.
    EXPECT_EQ(classes.make(QStringLiteral("CloudTarget")), nullptr);
    EXPECT_EQ(classes.make(QStringLiteral("NoSuchTarget")), nullptr);

    // Another table knows only what was added to it.
    EXPECT_EQ(decoded(encoded(cloud)), nullptr);
    EXPECT_EQ(Sync::TargetClassTable().make(QStringLiteral("TestCloudTarget")), nullptr);
}

TEST(Target, FileListKeepsWalletFilesOnly)
{
    // The ending is compared without regard to case, so B.WLT counts. The others fail by one
    // detail each: more text after the ending, no dot before it, or one letter too many.
    ScratchFolder scratch;
    for (const char* name : {"A.wlt", "B.WLT", "C.wlt.bak", "wlt", "D.wlta"})
        std::ofstream(scratch.path() / name) << "x";
    std::filesystem::create_directories(scratch.path() / "E.wlt.d");

    FolderTarget target(QString::fromStdWString(scratch.widePath()), QString());
    ASSERT_TRUE(target.refreshFileList());
    QStringList names = target.fileList();
    // Sorted first, because a folder's entries come in no fixed order.
    names.sort();
    EXPECT_EQ(names, (QStringList{QStringLiteral("A.wlt"), QStringLiteral("B.WLT")}));

    FolderTarget missing(QString::fromStdWString(scratch.file("missing")), QString());
    // A folder that is missing is reported through the return value and the error object, and
    // leaves the list empty.
    ErrorObject error;
    EXPECT_FALSE(missing.refreshFileList(&error));
    EXPECT_EQ(error.code(), 260);
    EXPECT_TRUE(missing.fileList().isEmpty());
}

TEST(ObjectHolder, HoldersCompareByTheirObjects)
{
    using Holder = Sync::ObjectHolder<QString>;
    const Holder a(std::make_shared<QString>(QStringLiteral("x")));
    // The same text in a second object: a and b hold different pointers, so their equality has to
    // come from comparing the strings themselves.
    const Holder b(std::make_shared<QString>(QStringLiteral("x")));
    const Holder c(std::make_shared<QString>(QStringLiteral("y")));
    EXPECT_TRUE(a == b);
    EXPECT_FALSE(a == c);
    EXPECT_FALSE(a == Holder());
    EXPECT_TRUE(Holder() == Holder());
    Holder copy = a;
    EXPECT_EQ(copy.get(), a.get());
    // The two owners are a and copy. Had shared() returned its pointer by value, the temporary
    // would make a third.
    EXPECT_EQ(a.shared().use_count(), 2);
}
