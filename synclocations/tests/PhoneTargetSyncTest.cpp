/*
 * Runs a whole phone sync against a test app: pairing, linking two wallets, storing and reloading
 * the set-up, then two runs. The first run puts both wallets on the device. Each side then gets a
 * card of its own, and the second run has to merge them. The order matters, because the second
 * run's result and its list of file commands are judged against what the first one left.
 */
#include "PhoneApp.h"
#include "PhoneRunSupport.h"
#include "PhoneSyncSupport.h"

#include "base/testing/ScratchFolder.h"
#include "sync/passwords/SyncPasswordCache.h"
#include "sync/run/SyncMain.h"
#include "sync/testing/TestSyncDelegate.h"
#include "sync/testing/TestWallet.h"

#include <gtest/gtest.h>

using phonetest::PhoneRun;
using synctesting::cardsOf;
using synctesting::TestSyncDelegate;
using synctesting::TestWallet;

namespace {

// A wallet that exists already must be given its password before a card can be added, so created
// is true just for the first call on a path. A failed ASSERT leaves this helper but not the test
// that called it.
void addPhoneSyncCard(const std::wstring& path, const wchar_t* name, bool created = false)
{
    TestWallet wallet(path);
    if (!created) {
        ASSERT_EQ(wallet.wallet.providePassword(L"secret"), 0u);
    }
    ASSERT_NE(wallet.addCard(name, 0, name), 0u);
}

QStringList uploadOrder(const char* name)
{
    const QString wallet = QString::fromLatin1(name);
    return {"DELE " + wallet + ".tmp", "DELE Sync-Backup-of " + wallet, "STOR " + wallet + ".tmp",
            "RNFR " + wallet,          "RNTO Sync-Backup-of " + wallet, "RNFR " + wallet + ".tmp",
            "RNTO " + wallet,          "DELE Sync-Backup-of " + wallet};
}

// An Android app found on the network, paired, and two wallets synced with it.
TEST(PhoneTargetSync, PairedTabletSyncsTwoWalletsBothWays)
{
    PhoneApp app({"--family", "android", "--service-id", "SVC-1234", "--device-name", "Tablet", "--db-version", "113",
                  "--db-max-version", "113"});
    PhoneRun run;
    std::shared_ptr<AndroidWirelessTarget> found;
    ASSERT_NO_FATAL_FAILURE(phonetest::pairAnnouncedTablet(run, app, found));

    ScratchFolder scratch;
    const std::wstring home = scratch.file("Home.wlt");
    const std::wstring work = scratch.file("Work.wlt");
    addPhoneSyncCard(home, L"Home first", true);
    addPhoneSyncCard(work, L"Work first", true);
    const auto passwords = std::make_shared<phonetest::SecretPasswords>(
        QStringList{QString::fromStdWString(home), QString::fromStdWString(work)});
    phonetest::linkTwoWay(*run.setup, found, home);
    phonetest::linkTwoWay(*run.setup, found, work);
    run.setup->save();

    // The set-up as stored.
    auto loaded = std::make_shared<SyncSetup>(run.sealing.targetClasses());
    // Loading into a new object shows what was really stored, and the runs below then work from
    // that and not from the objects made by pairing.
    loaded->load();
    ASSERT_EQ(loaded->targetLinksArray().size(), 1u);
    const auto stored = std::dynamic_pointer_cast<AndroidWirelessTarget>(loaded->targetLinksArray()[0]->target);
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->hostName(), QStringLiteral("127.0.0.1"));
    EXPECT_EQ(stored->port(), app.port());
    EXPECT_EQ(stored->userName(), QStringLiteral("syncuser"));
    EXPECT_EQ(stored->password(), QStringLiteral("syncpass"));
    EXPECT_TRUE(stored->addresses().empty());
    run.setup = loaded;

    TestSyncDelegate first;
    // One answer for each wallet that the device does not have yet.
    first.createAnswers = {true, true};
    phonetest::runSync(run.setup, &first, passwords, run.availableTargets);
    ASSERT_TRUE(app.hasFile("Home.wlt")) << phonetest::readSyncLog().toStdString();
    ASSERT_TRUE(app.hasFile("Work.wlt"));

    addPhoneSyncCard(home, L"Home local");
    addPhoneSyncCard(work, L"Work local");
    // pathOf gives the local path of the app's own file, so the device's wallet is changed without
    // a transfer.
    addPhoneSyncCard(app.pathOf("Home.wlt").toStdWString(), L"Home device");
    addPhoneSyncCard(app.pathOf("Work.wlt").toStdWString(), L"Work device");
    // The app's list still holds the first run's commands, so their number is what mid() skips
    // below.
    const int commandsBefore = app.commands({"DELE", "STOR", "RNFR", "RNTO"}).size();
    TestSyncDelegate second;
    EXPECT_EQ(phonetest::runSync(run.setup, &second, passwords, run.availableTargets), SyncResult::Succeeded)
        << phonetest::readSyncLog().toStdString();
    for (const auto& [path, prefix] :
         {std::pair{home, std::wstring(L"Home")}, std::pair{work, std::wstring(L"Work")}}) {
        const auto merged = cardsOf(path);
        // Three cards: the first one, which both sides had, and one added on each side.
        EXPECT_EQ(merged.size(), 3u);
        EXPECT_EQ(merged.count(prefix + L" local"), 1u);
        EXPECT_EQ(merged.count(prefix + L" device"), 1u);
    }
    EXPECT_EQ(cardsOf(app.pathOf("Home.wlt").toStdWString()), cardsOf(home));
    EXPECT_EQ(cardsOf(app.pathOf("Work.wlt").toStdWString()), cardsOf(work));
    const QStringList uploads = app.commands({"DELE", "STOR", "RNFR", "RNTO"}).mid(commandsBefore);
    // Sixteen commands, eight for each wallet; Work's upload starts after Home's has ended.
    EXPECT_EQ(uploads, uploadOrder("Home.wlt") + uploadOrder("Work.wlt"));
}

} // namespace
