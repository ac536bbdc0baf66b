#include "sync/setup/SyncSetup.h"
#include "base/UserDefaults.h"
#include "sync/locations/CloudTarget.h"
#include "sync/locations/FolderSyncLocation.h"
#include "sync/locations/FolderTarget.h"
#include "sync/locations/TargetClassTable.h"
#include "sync/setup/SavedSyncLinks.h"
#include "sync/setup/SyncSetupError.h"

#include <QFile>
#include <gtest/gtest.h>

namespace {

std::shared_ptr<FolderTarget> folderTarget(const char* location, const char* name)
{
    return std::make_shared<FolderTarget>(QString::fromUtf8(location), QString::fromUtf8(name));
}

// Stands for a phone's target, which refuses wallet names outside ISO Latin 1.
class TestPhoneTarget : public Target {
public:
    // The kind says iPhone, but the location is a plain folder location, enough for tests that
    // only need the name rule.
    TestPhoneTarget() : Target(std::make_unique<Sync::FolderSyncLocation>(L"Phone", L"phone://1")) {}
    QString className() const override { return QStringLiteral("TestPhoneTarget"); }
    Sync::SyncLocationKind kind() const override { return Sync::kLocationIPhone; }
    bool acceptsWalletFileName(const QString& name) const override
    {
        for (const QChar c : name)
            if (c.unicode() > 0xFF)
                return false;
        return true;
    }

protected:
    std::shared_ptr<Target> makeEmpty() const override { return std::make_shared<TestPhoneTarget>(); }
};

// Stands for a Dropbox target: an account id, and a token its edits carry.
class TestDropboxTarget : public CloudTarget {
public:
    // The wide string is a temporary that lives only until the CloudTarget initialiser ends, so
    // the location has to take its text by then.
    TestDropboxTarget(const char* location, const char* account)
        : CloudTarget(
              std::make_unique<Sync::FolderSyncLocation>(nullptr, QString::fromUtf8(location).toStdWString().c_str())),
          account(QString::fromUtf8(account))
    {}
    // Must equal the name registered in testClasses(), because a stored target is rebuilt by
    // looking up its class name there.
    QString className() const override { return QStringLiteral("DropboxTarget"); }
    Sync::SyncLocationKind kind() const override { return Sync::kLocationDropbox; }
    QString accountId() const override { return account; }
    // The cast is unchecked, so the edited target must be a TestDropboxTarget or derive from it.
    // Only the token is taken over; the account stays as it was, and name and location are left to
    // the caller.
    bool updateFromTarget(const Target& edited) override
    {
        token = static_cast<const TestDropboxTarget&>(edited).token;
        return true;
    }
    // The base copy knows nothing of account and token, so they are added here; without that, an
    // edited copy would lose the account it is matched by. The cast needs the base copy to hand
    // back this class or one derived from it, which is what makeEmpty() makes.
    std::shared_ptr<Target> copy() const override
    {
        auto made = std::static_pointer_cast<TestDropboxTarget>(Target::copy());
        made->account = account;
        made->token = token;
        return made;
    }
    QString account;
    QString token;

protected:
    std::shared_ptr<Target> makeEmpty() const override { return std::make_shared<TestDropboxTarget>("", ""); }
};

// Stands for an iCloud Drive target, kept apart from Dropbox's by its kind.
class TestICloudTarget : public TestDropboxTarget {
public:
    using TestDropboxTarget::TestDropboxTarget;
    // testClasses() registers no maker under this name. The test that uses this class asks the
    // live set-up and does not load it back.
    QString className() const override { return QStringLiteral("iCloudTarget"); }
    Sync::SyncLocationKind kind() const override { return Sync::kLocationICloud; }

protected:
    // Needed although the base has one: an object made by the inherited version would be a
    // TestDropboxTarget and report the Dropbox kind.
    std::shared_ptr<Target> makeEmpty() const override { return std::make_shared<TestICloudTarget>("", ""); }
};

// Folders, and the Dropbox stand-in under the real class's name.
Sync::TargetClassTable testClasses()
{
    Sync::TargetClassTable classes;
    // The maker starts from empty strings, as location and account are not known until the stored
    // data has been read. No folder class is added here, yet the loading tests rebuild folders
    // with this table, so it has to know them from the start.
    classes.add(QStringLiteral("DropboxTarget"), [] { return std::make_shared<TestDropboxTarget>("", ""); });
    return classes;
}

// Answers the question of whether a link may move to a wallet of the same file name in another
// folder. It refuses until a test sets answer to true.
class RecordingDelegate : public WalletPathChangeDelegate {
public:
    bool changeTargetLinkWalletPath(const std::shared_ptr<Target>&, const QString& current,
                                    const QString& next) override
    {
        // Recorded before answering, so refused moves are logged as well as accepted ones.
        asked.push_back(current + QStringLiteral(" -> ") + next);
        return answer;
    }
    bool answer = false;
    QStringList asked;
};

// Turns links into lines of name, direction and path, such as "T|2|/w/Home.wlt", keeping their
// order, so one comparison also checks the sorting. A folder target with an empty name shows its
// location instead, as in "/mnt/usb|2|/home/u/Home.wlt".
QStringList describe(const std::vector<WalletTargetLink>& links)
{
    QStringList lines;
    for (const WalletTargetLink& link : links)
        lines
            << QStringLiteral("%1|%2|%3").arg(link.target->userFriendlyName()).arg(link.direction).arg(link.walletPath);
    return lines;
}

class SyncSetupTest : public ::testing::Test {
protected:
    // The set-up member is already constructed when this runs, and it stays empty until a test
    // links or loads something. Removing both keys keeps an earlier test's save, or its set-aside
    // bytes, from reaching this one.
    void SetUp() override
    {
        const auto settings = cpplib::openUserDefaults();
        settings->remove(SyncSetup::settingsKey);
        settings->remove(SyncSetup::unreadableSettingsKey);
    }

    // Links a wallet to a target in the fixture's set-up and returns the link. A new link starts
    // with direction 0, so setDirection() is called only for another value. The checks are EXPECT
    // because the ASSERT macros need a function that returns void.
    WalletTargetLink link(const std::shared_ptr<Target>& target, const char* path, int32_t direction = 0)
    {
        ErrorObject error;
        WalletTargetLink made =
            setup.walletTargetLinks().createTargetLinkFromTarget(target, QString::fromUtf8(path), nullptr, &error);
        EXPECT_TRUE(made.target) << error.code();
        if (direction != 0) {
            EXPECT_EQ(setup.walletTargetLinks().setDirection(direction, &made, nullptr), 0);
        }
        return made;
    }

    // Has to stay above setup: members are initialised in order of declaration, and setup is built
    // from this table.
    const Sync::TargetClassTable classes = testClasses();
    SyncSetup setup{classes};
};

} // namespace

TEST_F(SyncSetupTest, SavedAndLoadedItComesBackEqual)
{
    auto sync = folderTarget("/home/u/Sync", "Sync");
    auto usb = folderTarget("/mnt/usb", "");
    link(sync, "/home/u/Home.wlt");
    // The same target object is linked a second time, so the wallet joins the existing entry.
    // Three links therefore give two entries in the loaded list.
    link(sync, "/home/u/Work.wlt", 1);
    link(usb, "/home/u/Home.wlt", 2);
    setup.save();

    // A second set-up shares nothing with the first but the class table and the user defaults, so
    // whatever it holds must have come from the saved bytes.
    SyncSetup loaded{classes};
    loaded.load();
    ASSERT_EQ(loaded.targetLinksArray().size(), 2u);
    for (size_t index = 0; index < 2; ++index) {
        const TargetLinks& a = *setup.targetLinksArray()[index];
        const TargetLinks& b = *loaded.targetLinksArray()[index];
        EXPECT_EQ(b.target->className(), a.target->className());
        EXPECT_EQ(b.target->location(), a.target->location());
        EXPECT_EQ(b.target->name(), a.target->name());
        EXPECT_EQ(b.target->syncDataFolderName(), a.target->syncDataFolderName());
        // Equality alone would also hold if both names were empty, so this makes sure there was a
        // name to bring back.
        EXPECT_FALSE(b.target->syncDataFolderName().isEmpty());
        ASSERT_EQ(b.walletDirectionArray.size(), a.walletDirectionArray.size());
        for (size_t entry = 0; entry < a.walletDirectionArray.size(); ++entry) {
            EXPECT_EQ(b.walletDirectionArray[entry].direction, a.walletDirectionArray[entry].direction);
            EXPECT_EQ(b.walletDirectionArray[entry].walletPath, a.walletDirectionArray[entry].walletPath);
        }
    }
    // The link to /mnt/usb was made last but is listed first, so getAll() does not follow the
    // order of insertion.
    EXPECT_EQ(describe(loaded.walletTargetLinks().getAll()),
              (QStringList{"/mnt/usb|2|/home/u/Home.wlt", "Sync|0|/home/u/Home.wlt", "Sync|1|/home/u/Work.wlt"}));
}

TEST_F(SyncSetupTest, AStoredArchiveOfTheFirstFormatStillLoads)
{
    QFile fixture(QStringLiteral(KESTRIN_TEST_DATA "/SyncSetupFormat1.bin"));
    ASSERT_TRUE(fixture.open(QIODevice::ReadOnly));
    const QByteArray bytes = fixture.readAll();
    // Puts the bytes under the key directly, without save(), so that load() meets the stored
    // format rather than one just written.
    cpplib::openUserDefaults()->setValue(SyncSetup::settingsKey, bytes);
    setup.load();
    ASSERT_EQ(setup.targetLinksArray().size(), 2u);
    // The folder name has to come from the archive itself. Generating a fresh one, as happens when
    // a target is added, would fail here.
    EXPECT_EQ(setup.targetLinksArray()[0]->target->syncDataFolderName(), QStringLiteral("Folder-00000000000000a1"));
    EXPECT_EQ(describe(setup.walletTargetLinks().getAll()),
              (QStringList{"/mnt/usb|2|/home/u/Home.wlt", "Sync|0|/home/u/Home.wlt", "Sync|1|/home/u/Work.wlt"}));
    // Written again, the bytes are the same.
    EXPECT_EQ(SyncSetup::archive(setup.targetLinksArray()), bytes);
}

TEST_F(SyncSetupTest, UnreadableStoredDataIsKeptAsideAndTheSetUpStartsEmpty)
{
    QFile fixture(QStringLiteral(KESTRIN_TEST_DATA "/SyncSetupFormat1.bin"));
    ASSERT_TRUE(fixture.open(QIODevice::ReadOnly));
    const QByteArray good = fixture.readAll();
    QByteArray unknownClass = good;
    // Swaps the UTF-16 text "FolderT" for another of the same size, 7 characters or 14 bytes, so
    // the archive stays well formed and only the class name is unknown. The T keeps sync data
    // folder names, which begin with "Folder-", out of the match. The explicit 14 is needed
    // because the text starts with a zero byte, where a plain C string would end.
    unknownClass.replace(QByteArray("\0F\0o\0l\0d\0e\0r\0T", 14), QByteArray("\0M\0a\0r\0s\0e\0r\0T", 14));
    // In order: no archive at all, the last byte missing, one byte too many, a class the table
    // doesn't know, and a key that is present but holds no bytes.
    const QByteArray cases[] = {QByteArray("garbage"), good.left(good.size() - 1), good + "x", unknownClass,
                                QByteArray()};
    for (const QByteArray& bytes : cases) {
        // The list is filled again on each pass, since the load before it left it empty; otherwise
        // the check for an empty list would prove nothing.
        link(folderTarget("/a", "A"), "/w/W.wlt");
        cpplib::openUserDefaults()->setValue(SyncSetup::settingsKey, bytes);
        setup.load();
        EXPECT_TRUE(setup.targetLinksArray().empty());
        const auto settings = cpplib::openUserDefaults();
        // The bytes move from one key to the other, so a second load would find nothing stored
        // instead of failing again.
        EXPECT_FALSE(settings->contains(SyncSetup::settingsKey));
        EXPECT_EQ(settings->value(SyncSetup::unreadableSettingsKey).toByteArray(), bytes);
    }
    // Nothing stored: the list stays.
    link(folderTarget("/a", "A"), "/w/W.wlt");
    // The last pass removed the key. A missing key leaves the list alone, whereas a key with empty
    // bytes, the last case above, clears it.
    setup.load();
    EXPECT_EQ(setup.targetLinksArray().size(), 1u);
}

TEST_F(SyncSetupTest, AddingFindsExistingEquivalents)
{
    TargetQuickList& tql = setup.targetQuickList();
    auto home = folderTarget("/home/u/Sync", "Home Box");
    ASSERT_EQ(tql.addTarget(home), 0);
    // The set-up holds its own copy. The caller's object gets a pointer to that copy and the
    // generated folder name, while the held one points to nothing.
    const std::shared_ptr<Target> held = setup.targetLinksArray()[0]->target;
    EXPECT_NE(held, home);
    EXPECT_EQ(home->onTargetLinksArray(), held);
    EXPECT_EQ(held->onTargetLinksArray(), nullptr);
    EXPECT_EQ(home->syncDataFolderName(), held->syncDataFolderName());
    EXPECT_TRUE(held->syncDataFolderName().startsWith(QStringLiteral("Folder-")));

    std::shared_ptr<Target> existing;
    // Result 1 means the name is taken, compared without regard to case, and the out parameter
    // receives the target that has it.
    EXPECT_EQ(tql.addTarget(folderTarget("/elsewhere", "HOME box"), &existing), 1);
    EXPECT_EQ(existing, held);
    // Cleared so that the next check can't pass on the pointer left from the call before.
    existing.reset();
    // The name is free this time, so the location decides: result 2, again ignoring case.
    EXPECT_EQ(tql.addTarget(folderTarget("/HOME/U/SYNC", "Other"), &existing), 2);
    EXPECT_EQ(existing, held);
    EXPECT_EQ(setup.targetLinksArray().size(), 1u);
    // Only the location counts here; the name "x" matches no held target.
    EXPECT_TRUE(tql.doesExistTarget(*folderTarget("/home/u/sync", "x")));
    EXPECT_FALSE(tql.doesExistTarget(*folderTarget("/home/u/other", "x")));
    EXPECT_TRUE(tql.doesTargetAlreadyExistWithUserFriendlyName(QStringLiteral("home BOX"), nullptr));
    // The home object is not itself in the list, but it points to its held copy, and that copy is
    // what gets skipped.
    EXPECT_FALSE(tql.doesTargetAlreadyExistWithUserFriendlyName(QStringLiteral("home BOX"), home.get()));
    EXPECT_TRUE(tql.getTargetsOfKind(Sync::kLocationICloud).empty());
}

TEST_F(SyncSetupTest, AFolderLocationIsTakenByAnotherHeldFolderOnly)
{
    TargetQuickList& tql = setup.targetQuickList();
    auto home = folderTarget("/home/u/Sync", "Home Box");
    ASSERT_EQ(tql.addTarget(home), 0);
    // A Dropbox account whose folder path is the same is no folder location.
    ASSERT_EQ(tql.addTarget(std::make_shared<TestDropboxTarget>("/home/u/Box", "acct")), 0);
    // Paths are compared as text without regard to case. A trailing slash is not trimmed, so
    // "/home/u/Sync/" counts as a different place.
    const struct {
        const char* path;
        const Target* skip;
        bool taken;
    } cases[] = {
        {"/home/u/Sync", nullptr, true},     {"/Home/U/sync", nullptr, true},
        {"/home/u/Sync", home.get(), false}, // the edited copy skips its held target
        {"/home/u/Sync/", nullptr, false},   {"/home/u/Box", nullptr, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(tql.doesFolderTargetLocationExistWithPath(QString::fromUtf8(c.path), c.skip), c.taken) << c.path;
}

TEST_F(SyncSetupTest, DropboxTargetsMatchByAccount)
{
    TargetQuickList& tql = setup.targetQuickList();
    auto first = std::make_shared<TestDropboxTarget>("/Apps/Kestrin", "acct-1");
    first->setName(QStringLiteral("Dropbox"));
    ASSERT_EQ(tql.addTarget(first), 0);
    // Either match is enough: the same account at another location, or another account at the same
    // location. Unlike a folder's, the location is case-sensitive here, so "/apps/kestrin" with a
    // new account is not found.
    EXPECT_TRUE(tql.doesExistTarget(TestDropboxTarget("/Other", "acct-1")));
    EXPECT_TRUE(tql.doesExistTarget(TestDropboxTarget("/Apps/Kestrin", "acct-2")));
    EXPECT_FALSE(tql.doesExistTarget(TestDropboxTarget("/apps/kestrin", "acct-2")));
    EXPECT_EQ(tql.getTargetsOfKind(Sync::kLocationDropbox).size(), 1u);

    // An edited copy carries its token into the held target, and its name.
    auto edited = std::static_pointer_cast<TestDropboxTarget>(tql.getTargetsOfKind(Sync::kLocationDropbox)[0]->copy());
    edited->token = QStringLiteral("new token");
    edited->setName(QStringLiteral("My Dropbox"));
    EXPECT_EQ(tql.updateTarget(*edited), 0);
    auto held = std::static_pointer_cast<TestDropboxTarget>(setup.targetLinksArray()[0]->target);
    EXPECT_EQ(held->token, QStringLiteral("new token"));
    EXPECT_EQ(held->name(), QStringLiteral("My Dropbox"));
}

TEST_F(SyncSetupTest, UpdatingRefusesAnotherTargetsNameOrPlace)
{
    TargetQuickList& tql = setup.targetQuickList();
    ASSERT_EQ(tql.addTarget(folderTarget("/a", "A")), 0);
    ASSERT_EQ(tql.addTarget(folderTarget("/b", "B")), 0);
    // Name and location both differ from the held target's by the time the update succeeds, so the
    // copy must be traced back to it by something other than these two.
    std::shared_ptr<Target> edited = setup.targetLinksArray()[1]->target->copy();
    edited->setName(QStringLiteral("a"));
    // "a" collides with the other target's "A", as names ignore case.
    EXPECT_EQ(tql.updateTarget(*edited), 1);
    edited->setName(QStringLiteral("B2"));
    edited->setLocation(QStringLiteral("/A"));
    // The name is free now, so the check goes on to the location, where "/A" collides with "/a".
    EXPECT_EQ(tql.updateTarget(*edited), 2);
    // A refused update changes nothing in the held target.
    EXPECT_EQ(setup.targetLinksArray()[1]->target->location(), QStringLiteral("/b"));
    edited->setLocation(QStringLiteral("/c"));
    // Its own name and place are not in the way.
    EXPECT_EQ(tql.updateTarget(*edited), 0);
    EXPECT_EQ(setup.targetLinksArray()[1]->target->location(), QStringLiteral("/c"));
    EXPECT_EQ(setup.targetLinksArray()[1]->target->name(), QStringLiteral("B2"));
    EXPECT_TRUE(tql.removeTarget(*edited));
    EXPECT_EQ(setup.targetLinksArray().size(), 1u);
    EXPECT_FALSE(tql.removeTarget(*edited));
}

TEST_F(SyncSetupTest, UniqueNames)
{
    TargetQuickList& tql = setup.targetQuickList();
    EXPECT_EQ(tql.getUniqueTargetNameBasedOnName(QStringLiteral("Name")), QStringLiteral("Name"));
    // A null name comes back null, not as a numbered name.
    EXPECT_TRUE(tql.getUniqueTargetNameBasedOnName(QString()).isNull());
    tql.addTarget(folderTarget("/1", "Name"));
    tql.addTarget(folderTarget("/2", "Name (2)"));
    // Numbering starts at 2 and takes the first free value: "Name" and "Name (2)" are held, which
    // gives "Name (3)".
    EXPECT_EQ(tql.getUniqueTargetNameBasedOnName(QStringLiteral("Name")), QStringLiteral("Name (3)"));
    EXPECT_EQ(tql.getUniqueTargetNameBasedOnName(QStringLiteral("Free")), QStringLiteral("Free"));
}

TEST_F(SyncSetupTest, SettingDirections)
{
    WalletTargetLinks& wtl = setup.walletTargetLinks();
    EXPECT_EQ(wtl.setDirection(0, nullptr, nullptr), 5);
    auto target = folderTarget("/t", "T");
    WalletTargetLink notHeld{target, 0, QStringLiteral("/w/Home.wlt")};
    // Result 11: the target has not been added to the set-up yet.
    EXPECT_EQ(wtl.setDirection(0, &notHeld, nullptr), 11);
    WalletTargetLink noPath{target, 0, QString()};
    // This target isn't held either, yet the answer is 4 and not 11, so the path is checked before
    // the target is looked up.
    EXPECT_EQ(wtl.setDirection(0, &noPath, nullptr), 4);

    EXPECT_FALSE(wtl.isWalletSyncingWithAnyTargets(QStringLiteral("/w/Home.wlt")));
    WalletTargetLink home = link(target, "/w/Home.wlt");
    EXPECT_EQ(describe(wtl.getAll()), QStringList{QStringLiteral("T|0|/w/Home.wlt")});
    // Wallet paths are matched without regard to case here, unlike in the cloud wallet queries.
    EXPECT_TRUE(wtl.isWalletSyncingWithAnyTargets(QStringLiteral("/W/home.wlt")));
    EXPECT_FALSE(wtl.isWalletSyncingWithAnyTargets(QStringLiteral("/w/Work.wlt")));
    EXPECT_EQ(wtl.setDirection(2, &home, nullptr), 0);
    // The new direction is also written into the link the caller passed.
    EXPECT_EQ(home.direction, 2);

    // The same file name from another folder: the delegate decides.
    RecordingDelegate delegate;
    // Uses the object that gave 11 above. It is accepted now because link() has put its copy into
    // the set-up.
    WalletTargetLink moved{target, 0, QStringLiteral("/other/Home.wlt")};
    // Having no delegate counts as a refusal, with the same result 3 as a delegate that says no.
    EXPECT_EQ(wtl.setDirection(0, &moved, nullptr), 3);
    EXPECT_EQ(wtl.setDirection(0, &moved, &delegate), 3);
    EXPECT_EQ(delegate.asked, QStringList{QStringLiteral("/w/Home.wlt -> /other/Home.wlt")});
    EXPECT_EQ(describe(wtl.getAll()), QStringList{QStringLiteral("T|2|/w/Home.wlt")});
    delegate.answer = true;
    EXPECT_EQ(wtl.setDirection(1, &moved, &delegate), 0);
    // The move replaces the old entry's path and direction; one file name does not end up linked
    // twice to one target.
    EXPECT_EQ(describe(wtl.getAll()), QStringList{QStringLiteral("T|1|/other/Home.wlt")});

    // Direction 3 removes the link; the wallet's links then report 3.
    EXPECT_EQ(wtl.setDirection(3, &moved, nullptr), 0);
    EXPECT_TRUE(wtl.getAll().empty());
    EXPECT_FALSE(wtl.isWalletSyncingWithAnyTargets(QStringLiteral("/other/Home.wlt")));
    // The empty path asks about any wallet. The target itself stays in the list after losing its
    // last link.
    EXPECT_FALSE(wtl.doAnyWalletsSyncWithTarget(*target, QString()));
    const auto forWallet = setup.targetQuickList().getWalletTargetLinksForWallet(QStringLiteral("/other/Home.wlt"));
    // A held target without a link to this wallet is still reported, with direction 3, and the
    // target in the answer is a copy of the held one.
    ASSERT_EQ(forWallet.size(), 1u);
    EXPECT_EQ(forWallet[0].direction, 3);
    EXPECT_NE(forWallet[0].target, setup.targetLinksArray()[0]->target);
}

TEST_F(SyncSetupTest, CreatingLinksAnswersErrorsOfTheDomain)
{
    WalletTargetLinks& wtl = setup.walletTargetLinks();
    ErrorObject error;
    EXPECT_FALSE(wtl.createTargetLinkFromTarget(nullptr, QStringLiteral("/w/W.wlt"), nullptr, &error).target);
    EXPECT_EQ(error.domain(), QStringLiteral("SyncSetup"));
    EXPECT_EQ(error.code(), 5);
    auto phone = std::make_shared<TestPhoneTarget>();
    EXPECT_FALSE(wtl.createTargetLinkFromTarget(phone, QStringLiteral("/w/\u4e2d.wlt"), nullptr, &error).target);
    EXPECT_EQ(error.code(), 4);
    // The refused phone target must not be left behind in the list.
    EXPECT_TRUE(setup.targetLinksArray().empty());

    // A target like a held one joins it.
    WalletTargetLink first = link(folderTarget("/t", "T"), "/w/A.wlt");
    WalletTargetLink second =
        wtl.createTargetLinkFromTarget(folderTarget("/T", "Other"), QStringLiteral("/w/B.wlt"), nullptr, &error);
    ASSERT_TRUE(second.target);
    EXPECT_EQ(setup.targetLinksArray().size(), 1u);
    // The returned link carries a copy, which leads to the entry that "/t" already had; the name
    // "Other" does not keep the two apart.
    EXPECT_EQ(second.target->onTargetLinksArray(), setup.targetLinksArray()[0]->target);
    EXPECT_EQ(setup.targetLinksArray()[0]->walletDirectionArray.size(), 2u);
    EXPECT_TRUE(wtl.doAnyWalletsSyncWithTarget(*first.target, QStringLiteral("/w/A.wlt")));
}

TEST_F(SyncSetupTest, CloudWalletQueriesCompareExactly)
{
    link(std::make_shared<TestDropboxTarget>("/Apps/K", "acct"), "/w/My.Home.wlt");
    TargetQuickList& tql = setup.targetQuickList();
    // The linked file is My.Home.wlt. Only its last extension changes to give the cloud name
    // My.Home.cwlt; the dot inside the name stays. Name, location and kind must all match exactly,
    // as the three refusals below show.
    EXPECT_TRUE(tql.isCloudWallet(QStringLiteral("My.Home.cwlt"), Sync::kLocationDropbox, QStringLiteral("/Apps/K")));
    EXPECT_FALSE(tql.isCloudWallet(QStringLiteral("my.home.cwlt"), Sync::kLocationDropbox, QStringLiteral("/Apps/K")));
    EXPECT_FALSE(tql.isCloudWallet(QStringLiteral("My.Home.cwlt"), Sync::kLocationDropbox, QStringLiteral("/apps/k")));
    EXPECT_FALSE(tql.isCloudWallet(QStringLiteral("My.Home.cwlt"), Sync::kLocationICloud, QStringLiteral("/Apps/K")));
}

TEST_F(SyncSetupTest, TheDropboxAndICloudWalletQueriesAskOnlyTheirOwnKind)
{
    link(std::make_shared<TestDropboxTarget>("/Apps/K", "acct"), "/w/Home.wlt");
    link(std::make_shared<TestICloudTarget>("/Drive/Kestrin", "icloud"), "/w/Work.wlt");
    const TargetQuickList& tql = setup.targetQuickList();
    // The Dropbox query expects the cloud file name ending in .cwlt, whereas the iCloud query
    // below expects the wallet's own name ending in .wlt.
    EXPECT_TRUE(tql.isCloudWalletSyncingWithDropboxLocation(QStringLiteral("Home.cwlt"), QStringLiteral("/Apps/K")));
    EXPECT_FALSE(tql.isCloudWalletSyncingWithDropboxLocation(QStringLiteral("Work.cwlt"), QStringLiteral("/Apps/K")));
    EXPECT_FALSE(
        tql.isCloudWalletSyncingWithDropboxLocation(QStringLiteral("Work.wlt"), QStringLiteral("/Drive/Kestrin")));
    EXPECT_TRUE(tql.isWalletSyncingWithiCloudLocation(QStringLiteral("Work.wlt"), QStringLiteral("/Drive/Kestrin")));
    // Home.wlt is linked, but to the Dropbox target, so the iCloud query must not find it.
    EXPECT_FALSE(tql.isWalletSyncingWithiCloudLocation(QStringLiteral("Home.wlt"), QStringLiteral("/Drive/Kestrin")));
    EXPECT_FALSE(tql.isWalletSyncingWithiCloudLocation(QStringLiteral("Home.cwlt"), QStringLiteral("/Apps/K")));
}

TEST(SyncSetupError, Messages)
{
    EXPECT_EQ(SyncSetupError(0).localizedDescription(), QStringLiteral("Successful"));
    EXPECT_EQ(SyncSetupError(4).localizedDescription(),
              QStringLiteral("The sync location doesn't support a wallet with this name."));
    EXPECT_EQ(SyncSetupError(12).localizedDescription(), QStringLiteral("The device is not the correct type."));
    // 13 has no text of its own, so the message falls back to one that carries the number. 12
    // still has one.
    EXPECT_EQ(SyncSetupError(13).localizedDescription(), QStringLiteral("Sync Setup Error 13"));
    EXPECT_EQ(SyncSetupError(13).domain(), QStringLiteral("SyncSetup"));
    EXPECT_EQ(SyncSetupError(4).code(), 4);
}

TEST_F(SyncSetupTest, SavedLinksReadTheStoredSetUpAndMakeCloudWalletsOfCloudLinksOnly)
{
    link(folderTarget("/f", "Box"), "/w/Home.wlt");
    link(std::make_shared<TestDropboxTarget>("/Apps/Kestrin", "acct-1"), "/w/Home.wlt", 1);
    setup.save();

    QStringList made;
    // The callback fills made by reference, so made is declared first and outlives saved. It
    // returns no wallet, since the test only looks at what was asked for.
    SavedSyncLinks saved(classes, [&made](const Target& target, const QString& walletPath) {
        made << target.location() + '|' + walletPath;
        return std::shared_ptr<CloudWalletProtocol>();
    });
    // A later change of the stored set-up is not seen: the view was loaded when made.
    SyncSetup(classes).clear();

    const std::vector<SyncLinkView> links = saved.linksOfWallet(QStringLiteral("/w/Home.wlt"));
    ASSERT_EQ(links.size(), 2u);
    EXPECT_FALSE(links[0].isCloud);
    EXPECT_EQ(links[0].serviceName, QStringLiteral("Folder"));
    EXPECT_EQ(links[0].direction, 0);
    // A folder link carries no callback, so callers have to test for one before calling it.
    EXPECT_FALSE(links[0].makeCloudWallet);
    EXPECT_TRUE(links[1].isCloud);
    EXPECT_EQ(links[1].serviceName, QStringLiteral("Dropbox"));
    EXPECT_EQ(links[1].direction, 1);
    ASSERT_TRUE(links[1].makeCloudWallet);
    // The wallet is made only on this call. The single entry in made shows that linksOfWallet()
    // did not make one by itself.
    links[1].makeCloudWallet();
    EXPECT_EQ(made, QStringList({QStringLiteral("/Apps/Kestrin|/w/Home.wlt")}));

    // A wallet that was never linked reports direction 3, the value that stands for no link.
    for (const SyncLinkView& other : saved.linksOfWallet(QStringLiteral("/w/Other.wlt")))
        EXPECT_EQ(other.direction, 3);
}
