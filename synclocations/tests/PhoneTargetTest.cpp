/*
 * Tests phone targets on their own, without a sync run. The pairing tests talk to a test app in
 * two steps, a partnership request and then the access code, whose answer brings the sync log-in.
 * The archive tests write targets to bytes or to the user settings and read them back through a
 * class table, which supplies the sealing for passwords. Those that use the settings share one
 * key, so they remove it when they end.
 */
#include "PhoneApp.h"
#include "TestSealing.h"

#include "base/UserDefaults.h"
#include "sync/setup/SyncSetup.h"
#include "synclocations/phone/PhoneTarget.h"

#include <gtest/gtest.h>

#include <QFile>

namespace {

using phonetest::TestSealing;

// The address is set directly, so no device search is needed. The app must outlive the calls made
// on the target, which connect to its port.
std::shared_ptr<IPhoneTarget> iPhoneAt(const PhoneApp& app)
{
    auto target =
        std::make_shared<IPhoneTarget>(QStringLiteral("SVC-1234"), QStringLiteral("Anna's iPhone"), SecretSealing());
    target->setHostNameAndPortForUnitTest(QStringLiteral("127.0.0.1"), app.port());
    return target;
}

TEST(PhoneTargetPairing, PartnershipAndAccessCodeStoreTheSyncLogIn)
{
    PhoneApp app;
    const auto target = iPhoneAt(app);
    EXPECT_EQ(target->requestPartnership(), 0u);
    EXPECT_TRUE(app.commands({"SHOWCODE"}).contains(QStringLiteral("SHOWCODE AB12C")));
    EXPECT_EQ(target->provideAccessCode(QStringLiteral("AB12C")), 0u);
    EXPECT_EQ(target->userName(), QStringLiteral("syncuser"));
    EXPECT_EQ(target->password(), QStringLiteral("syncpass"));
    // The cast is unchecked and relies on a phone target's location being a PhoneSyncLocation. The
    // location must carry the log-in that pairing has just stored in the target.
    auto* location = static_cast<Sync::PhoneSyncLocation*>(target->syncLocation());
    EXPECT_EQ(location->getUser(), L"syncuser");
    EXPECT_EQ(location->getPassword(), L"syncpass");
    EXPECT_EQ(location->getKind(), 3u);
}

// The code belongs to a partnership request made earlier on the same target. Without one the call
// fails with 6 before it sends a command, as the app's empty list shows.
TEST(PhoneTargetPairing, ACodeWithoutARequestSendsNothing)
{
    PhoneApp app;
    const auto target = iPhoneAt(app);
    EXPECT_EQ(target->provideAccessCode(QStringLiteral("AB12C")), 6u);
    EXPECT_TRUE(app.commands().isEmpty());
}

// A good answer is two words, user name and password. With a third word the call returns 6 and
// both old values stay, so the whole answer has to be checked before either value is set.
TEST(PhoneTargetPairing, AnAnswerOfThreeWordsChangesNoLogIn)
{
    PhoneApp app({"--access-answer", "syncuser syncpass extra"});
    const auto target = iPhoneAt(app);
    target->setUserName(QStringLiteral("old"));
    target->setPassword(QStringLiteral("oldpass"));
    ASSERT_EQ(target->requestPartnership(), 0u);
    EXPECT_EQ(target->provideAccessCode(QStringLiteral("AB12C")), 6u);
    EXPECT_EQ(target->userName(), QStringLiteral("old"));
    EXPECT_EQ(target->password(), QStringLiteral("oldpass"));
}

// A wrong code gives 8, so a caller can tell it from the 6 of an unexpected answer. The user name
// stays empty.
TEST(PhoneTargetPairing, AWrongCodeIsEight)
{
    PhoneApp app;
    const auto target = iPhoneAt(app);
    ASSERT_EQ(target->requestPartnership(), 0u);
    EXPECT_EQ(target->provideAccessCode(QStringLiteral("XXXXX")), 8u);
    EXPECT_EQ(target->userName(), QString());
}

// The old app's "500" to the partnership request is no "333": an unexpected answer.
TEST(PhoneTargetPairing, AnOldAppDoesNotAcceptThePartnership)
{
    PhoneApp app({"--old-app"});
    EXPECT_EQ(iPhoneAt(app)->requestPartnership(), 6u);
}

TEST(PhoneTargetPairing, TheDevicesWalletList)
{
    PhoneApp app({"--family", "android"});
    // Opening for writing creates an empty file, and the temporary QFile closes it at the end of
    // the statement. Empty files will do, because the list goes by name: Home.wlt is in it and
    // notes.txt is not.
    QFile(app.pathOf("Home.wlt")).open(QIODevice::WriteOnly);
    QFile(app.pathOf("notes.txt")).open(QIODevice::WriteOnly);
    AndroidWirelessTarget target(QStringLiteral("SVC-1234"), QStringLiteral("Tablet"), SecretSealing());
    target.setHostNameAndPortForUnitTest(QStringLiteral("127.0.0.1"), app.port());
    EXPECT_EQ(target.refreshFileList(), 0u);
    // fileList() can be null, so this must stop the test before the next line dereferences it.
    ASSERT_TRUE(target.fileList());
    EXPECT_EQ(*target.fileList(), QStringList({"Home.wlt"}));
}

TEST(PhoneTargetUpdate, TakesOnlyANonEmptyLogInOfItsOwnClass)
{
    IPhoneTarget mine(QStringLiteral("SVC-1"), QStringLiteral("Phone"), SecretSealing());
    mine.setUserName(QStringLiteral("old"));
    mine.setPassword(QStringLiteral("oldpass"));
    AndroidWirelessTarget android(QStringLiteral("SVC-1"), QStringLiteral("Phone"), SecretSealing());
    android.setUserName(QStringLiteral("new"));
    // Both targets have the same service id and name, so it is the class alone that makes these
    // two updates fail, in either direction.
    EXPECT_FALSE(mine.updateFromTarget(android));
    EXPECT_FALSE(android.updateFromTarget(mine));
    EXPECT_EQ(android.userName(), QStringLiteral("new"));

    IPhoneTarget edited(QStringLiteral("SVC-1"), QStringLiteral("Phone"), SecretSealing());
    // The user name is left empty here, so the update takes over the password and keeps "old" as
    // the user name.
    edited.setPassword(QStringLiteral("newpass"));
    EXPECT_TRUE(mine.updateFromTarget(edited));
    EXPECT_EQ(mine.userName(), QStringLiteral("old"));
    EXPECT_EQ(mine.password(), QStringLiteral("newpass"));
    // The same update a second time finds nothing to change and returns false.
    EXPECT_FALSE(mine.updateFromTarget(edited));
}

TEST(PhoneTargetArchive, HostLogInAndPortComeBackAddressesDoNot)
{
    TestSealing sealing;
    auto android = std::make_shared<AndroidWirelessTarget>(QStringLiteral("SVC-1234"), QStringLiteral("Tablet"),
                                                           sealing.sealing());
    android->setHostName(QStringLiteral("192.168.1.30"));
    android->setPort(49050);
    android->setUserName(QStringLiteral("syncuser"));
    android->setPassword(QStringLiteral("syncpass"));
    // Sixteen bytes is the length of a raw IPv6 address. The addresses are not archived, so the
    // loaded target has none, while its host name and port return.
    android->setAddresses({QByteArray(16, '\0')});
    auto iPhone = std::make_shared<IPhoneTarget>(QStringLiteral("SVC-9"), QStringLiteral("Phone"), sealing.sealing());
    std::vector<std::shared_ptr<TargetLinks>> list{std::make_shared<TargetLinks>(TargetLinks{android, {}}),
                                                   std::make_shared<TargetLinks>(TargetLinks{iPhone, {}})};
    std::vector<std::shared_ptr<TargetLinks>> loaded;
    // This round trip stays in memory. The class table turns the stored class names back into
    // objects of the right class, which the casts below check.
    ASSERT_TRUE(SyncSetup::unarchive(SyncSetup::archive(list), sealing.targetClasses(), loaded));
    ASSERT_EQ(loaded.size(), 2u);
    const auto back = std::dynamic_pointer_cast<AndroidWirelessTarget>(loaded[0]->target);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->location(), QStringLiteral("SVC-1234"));
    EXPECT_EQ(back->name(), QStringLiteral("Tablet"));
    EXPECT_EQ(back->hostName(), QStringLiteral("192.168.1.30"));
    EXPECT_EQ(back->port(), 49050);
    EXPECT_EQ(back->userName(), QStringLiteral("syncuser"));
    EXPECT_EQ(back->password(), QStringLiteral("syncpass"));
    EXPECT_TRUE(back->addresses().empty());
    EXPECT_EQ(back->syncLocation()->getKind(), 5u);
    const auto phone = std::dynamic_pointer_cast<IPhoneTarget>(loaded[1]->target);
    ASSERT_TRUE(phone);
    // A target that was never given an address returns with an empty host name and port 0.
    EXPECT_EQ(phone->hostName(), QString());
    EXPECT_EQ(phone->port(), 0);
}

namespace {

// A list with one target and no wallet links, enough to archive the target.
std::vector<std::shared_ptr<TargetLinks>> setUpWith(const std::shared_ptr<Target>& target)
{
    return {std::make_shared<TargetLinks>(TargetLinks{target, {}})};
}

// Whether the settings file holds the text, as it is or as the set-up's archive codes it.
bool settingsHold(const QString& text)
{
    const std::unique_ptr<QSettings> settings = cpplib::openUserDefaults();
    const QByteArray stored = settings->value(SyncSetup::settingsKey).toByteArray();
    // The file is searched as well as the value, because QSettings may escape bytes when it writes
    // them. If the file cannot be opened, raw stays empty and the value alone decides.
    QFile file(settings->fileName());
    const QByteArray raw = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    // QDataStream writes a QString as UTF-16 with the high byte first, so "P" is stored as the
    // bytes 00 50. A search for the UTF-8 text alone would miss it.
    QByteArray utf16;
    for (const QChar c : text)
        utf16.append(char(c.unicode() >> 8)).append(char(c.unicode() & 0xff));
    return raw.contains(text.toUtf8()) || stored.contains(utf16) || stored.contains(text.toUtf8());
}

// The archive an older version wrote: the password in clear.
QByteArray olderArchive(const QString& password)
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    // The fixed stream version keeps the bytes the same whichever Qt the test is built with.
    out.setVersion(QDataStream::Qt_6_0);
    // Order and integer widths must match what the decoder reads, since a QDataStream does not
    // mark its values with a type. The password follows the user name, and the port comes after
    // its key as a qint64.
    out << quint32(0x4B53594E) << quint32(1) << quint32(1) << QStringLiteral("IPhoneTarget")
        << QStringLiteral("SVC-1234") << QStringLiteral("Phone") << QString() << QStringLiteral("192.168.1.30")
        << QStringLiteral("syncuser") << password << QStringLiteral("port") << qint64(49050) << quint32(0);
    return bytes;
}

} // namespace

TEST(PhoneTargetArchive, ThePasswordIsStoredOnlySealedWithTheFamilysKeyringAccount)
{
    TestSealing sealing;
    auto android =
        std::make_shared<AndroidWirelessTarget>(QStringLiteral("SVC-1"), QStringLiteral("Tablet"), sealing.sealing());
    android->setUserName(QStringLiteral("syncuser"));
    android->setPassword(QStringLiteral("Pw-Orchid-Sleet"));
    SyncSetup setup{sealing.targetClasses()};
    setup.targetLinksArray() = setUpWith(android);
    setup.save();
    EXPECT_FALSE(settingsHold(QStringLiteral("Pw-Orchid-Sleet")));
    // One save asked for sealing once, under the account of the Android family. The list is
    // checked before anything else can add to it.
    EXPECT_EQ(sealing.accounts, QStringList({"AndroidWireless"}));

    SyncSetup loaded{sealing.targetClasses()};
    loaded.load();
    ASSERT_EQ(loaded.targetLinksArray().size(), 1u);
    const auto back = std::dynamic_pointer_cast<AndroidWirelessTarget>(loaded.targetLinksArray()[0]->target);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->password(), QStringLiteral("Pw-Orchid-Sleet"));

    // A keyring that refuses keeps the sealed form stored before; without one nothing is stored.
    sealing.refuse = true;
    loaded.save();
    // The password reads back although refuse is still set, so refusing stops new sealing and not
    // the opening of what is stored.
    SyncSetup again{sealing.targetClasses()};
    again.load();
    EXPECT_EQ(std::static_pointer_cast<PhoneTarget>(again.targetLinksArray()[0]->target)->password(),
              QStringLiteral("Pw-Orchid-Sleet"));
    // This target has not been saved before, so there is no sealed form to fall back on when the
    // keyring refuses.
    auto fresh = std::make_shared<IPhoneTarget>(QStringLiteral("SVC-2"), QStringLiteral("Phone"), sealing.sealing());
    fresh->setPassword(QStringLiteral("Pw-Never-Clear"));
    setup.targetLinksArray() = setUpWith(fresh);
    setup.save();
    EXPECT_FALSE(settingsHold(QStringLiteral("Pw-Never-Clear")));
    // The settings outlast the test, so the key is removed to keep this set-up from the next one.
    cpplib::openUserDefaults()->remove(SyncSetup::settingsKey);
}

// A copy must take the sealing along with the password, or it could not be archived in sealed
// form. The one account recorded is the iPhone family's, the same one the original would use.
TEST(PhoneTargetArchive, ACopyStoresThePasswordSealedAsItsOriginalWould)
{
    TestSealing sealing;
    auto original = std::make_shared<IPhoneTarget>(QStringLiteral("SVC-3"), QStringLiteral("Phone"), sealing.sealing());
    original->setPassword(QStringLiteral("Pw-Copied-Wren"));
    std::vector<std::shared_ptr<TargetLinks>> loaded;
    ASSERT_TRUE(SyncSetup::unarchive(SyncSetup::archive(setUpWith(original->copy())), sealing.targetClasses(), loaded));
    EXPECT_EQ(sealing.accounts, QStringList({"IPhone"}));
    EXPECT_EQ(std::static_pointer_cast<PhoneTarget>(loaded.at(0)->target)->password(),
              QStringLiteral("Pw-Copied-Wren"));
}

TEST(PhoneTargetArchive, APasswordAnOlderVersionStoredInClearIsSealedWhenFirstRead)
{
    TestSealing sealing;
    // The temporary QSettings writes its change to the file when it is destroyed at the end of
    // this statement, and settingsHold reads that file next.
    cpplib::openUserDefaults()->setValue(SyncSetup::settingsKey, olderArchive(QStringLiteral("Pw-Legacy-Fjord")));
    // Shows that the search does find a clear password, without which the EXPECT_FALSE after
    // loading would prove nothing.
    ASSERT_TRUE(settingsHold(QStringLiteral("Pw-Legacy-Fjord")));

    SyncSetup setup{sealing.targetClasses()};
    // Loading also writes: it seals the clear password and stores the set-up again, so the test
    // need not call save().
    setup.load();
    ASSERT_EQ(setup.targetLinksArray().size(), 1u);
    const auto phone = std::dynamic_pointer_cast<IPhoneTarget>(setup.targetLinksArray()[0]->target);
    ASSERT_TRUE(phone);
    EXPECT_EQ(phone->password(), QStringLiteral("Pw-Legacy-Fjord"));
    EXPECT_EQ(phone->hostName(), QStringLiteral("192.168.1.30"));
    EXPECT_FALSE(settingsHold(QStringLiteral("Pw-Legacy-Fjord"))) << "moved out of the file at once";
    // A second load reads the form that the first one stored, which shows that the password
    // survived the change.
    SyncSetup again{sealing.targetClasses()};
    again.load();
    EXPECT_EQ(std::static_pointer_cast<PhoneTarget>(again.targetLinksArray()[0]->target)->password(),
              QStringLiteral("Pw-Legacy-Fjord"));

    // Where it cannot be sealed yet, the older clear value stays rather than be lost.
    cpplib::openUserDefaults()->setValue(SyncSetup::settingsKey, olderArchive(QStringLiteral("Pw-Kept-Until")));
    sealing.refuse = true;
    SyncSetup refused{sealing.targetClasses()};
    // Sealing fails during this load, yet the target must still get its password from the clear
    // value.
    refused.load();
    EXPECT_EQ(std::static_pointer_cast<PhoneTarget>(refused.targetLinksArray()[0]->target)->password(),
              QStringLiteral("Pw-Kept-Until"));
    cpplib::openUserDefaults()->remove(SyncSetup::settingsKey);
}

// The key before the last number is "prt" where "port" is expected. Decoding has to fail there and
// not take the 1 after it as a port.
TEST(PhoneTargetArchive, AStreamWithoutThePortKeyIsRefused)
{
    Sync::TargetClassTable classes;
    addPhoneTargetClasses(classes, {});
    QByteArray bytes;
    {
        // The inner block ends the writing stream before another stream reads the same bytes. They
        // start at the class name, without the numbers that olderArchive puts first, because
        // Target::decode reads a single target.
        QDataStream out(&bytes, QIODevice::WriteOnly);
        out << QStringLiteral("IPhoneTarget") << QStringLiteral("SVC") << QStringLiteral("Phone") << QString()
            << QStringLiteral("host") << QStringLiteral("u") << QStringLiteral("p") << QStringLiteral("prt")
            << qint64(1);
    }
    QDataStream in(bytes);
    EXPECT_FALSE(Target::decode(in, classes));
}

} // namespace
