/*
 * Pins the rules by which a sync decides whether two wallets may be merged, whose encryption key
 * and whose password ring is kept, and how the sync ends when it is refused or cancelled. The
 * tests set up wallet views in memory, change a few properties and call the merge functions, then
 * read the outcome from the views' recorded calls, their key ids and the log. A compatibility
 * refusal arrives as a SyncException and is told by its key. The line about a re-encrypted wallet
 * is held in HeldLogLines until that wallet's commit is reported.
 */
#include "sync/merge/MergeCompatibility.h"
#include "base/testing/ScratchFolder.h"
#include "sync/contents/AttachedFileManager.h"
#include "sync/contents/SettingsFields.h"
#include "sync/log/HeldLogLines.h"
#include "sync/log/SyncException.h"
#include "sync/log/SyncQaLog.h"
#include "sync/log/SyncStringKeys.h"
#include "sync/log/SyncTexts.h"
#include "sync/log/TandrelSyncContext.h"
#include "sync/pair/SyncWallets.h"
#include "sync/testing/MemoryWalletView.h"
#include "sync/testing/RecordingLog.h"
#include "sync/views/LastSyncView.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

using namespace Sync;
using synctesting::MemoryWalletView;
using synctesting::RecordingLog;

namespace {

// Turns the outcome of a call into a value to compare: the key of the SyncException it threw, or
// null if it returned normally. The key is read after the exception is gone, so it has to outlive
// it.
const wchar_t* compatibilityKeyOf(const std::function<void()>& call)
{
    try {
        call();
    } catch (const SyncException& exception) {
        return exception.getKey();
    }
    return nullptr;
}

bool called(const MemoryWalletView& side, const char* call)
{
    return std::find(side.calls.begin(), side.calls.end(), call) != side.calls.end();
}

// Two sides of one key type, unlocked, with equal settings.
struct Sides {
    explicit Sides(uint32_t keyType)
    {
        for (MemoryWalletView* side : {&local, &remote}) {
            side->keyType = keyType;
            side->setPassword(L"pw");
        }
    }
    MemoryWalletView local{L"/l/W.wlt"};
    MemoryWalletView remote{L"/r/W.wlt"};
    RecordingLog log;
    // Has to stay below log: members are built in the order of their declaration, and this one is
    // built from log.
    HeldLogLines afterCommit{log};
};

// The time a side's password was set, as its settings record keeps it.
void setPasswordTime(MemoryWalletView& side, uint32_t seconds)
{
    // Writes the lowest byte first, whatever the byte order of the machine: 300, which is 0x12C,
    // is stored as 2C 01 00 00.
    for (size_t byte = 0; byte < 4; ++byte)
        side.settings[SettingsFields::kPasswordTime + byte] = static_cast<uint8_t>(seconds >> (8 * byte));
}

// A remote that reports check values that do not agree.
class DisagreeingWalletView : public MemoryWalletView {
public:
    void getCheckValueA(uint64_t& value) override { value = 1; }
};

// A local side whose card reads are cut short by a cancellation.
class CancellingWalletView : public MemoryWalletView {
public:
    // Reads of other ids go on to the base class, so the cancellation comes up from whichever code
    // asks for card 2, in the middle of its work.
    void getCard(int64_t id, BufferedCard& card) override
    {
        if (id == 2)
            throw CancelledSyncException();
        MemoryWalletView::getCard(id, card);
    }
};

std::unique_ptr<BufferedCard> card(int64_t id)
{
    // The card is filed under category 1, so a wallet that is to hold it soundly needs that
    // category as well.
    DBWallet::DDCardRec record;
    EXPECT_EQ(record.CreateCard(L"Card", 1, 1, uint64_t(id)), 0u);
    return std::make_unique<BufferedCard>(nullptr, record, nullptr, false);
}

} // namespace

TEST(MergeCompatibility, RefusesWhatCannotBeReconciled)
{
    {
        // One settings byte that differs is enough for a refusal, although both sides have the
        // same key type and are unlocked.
        Sides sides(2);
        sides.remote.settings[82] = 1;
        EXPECT_STREQ(compatibilityKeyOf(
                         [&] { checkMergeCompatibility(sides.local, sides.remote, sides.log, sides.afterCommit); }),
                     IDS_SYNCEXCEPTION_DIFFERENTENCRYPTIONTYPES);
    }
    {
        // Both calls use the same Sides, so the one changed byte of keyInfo is all that turns an
        // accepted pair into a refused one.
        Sides sides(1);
        EXPECT_EQ(compatibilityKeyOf(
                      [&] { checkMergeCompatibility(sides.local, sides.remote, sides.log, sides.afterCommit); }),
                  nullptr);
        // Different passwords are refused even when both sides unlock.
        sides.remote.keyInfo[0] = 7;
        EXPECT_STREQ(compatibilityKeyOf(
                         [&] { checkMergeCompatibility(sides.local, sides.remote, sides.log, sides.afterCommit); }),
                     IDS_SYNCEXCEPTION_DIFFERENTPASSWORDS);
    }
    {
        // Neither different key types nor different database versions stop a merge while both
        // sides are unlocked. The versions only give one log line, written at once without waiting
        // for a commit, with the local path and version first.
        Sides sides(1);
        sides.remote.keyType = 2;
        sides.remote.databaseVersion = 13;
        sides.local.databaseVersion = 12;
        EXPECT_EQ(compatibilityKeyOf(
                      [&] { checkMergeCompatibility(sides.local, sides.remote, sides.log, sides.afterCommit); }),
                  nullptr);
        ASSERT_EQ(sides.log.lines.size(), 1u);
        EXPECT_EQ(sides.log.lines[0].text,
                  formatText(resourceText(IDS_SYNCLOG_DIFFERENTVERSIONS).c_str(), L"/l/W.wlt", 12u, L"/r/W.wlt", 13u));
        // The key types still differ from the call above; locking the remote side is what makes
        // that difference a refusal.
        sides.remote.unlocked = false;
        EXPECT_STREQ(compatibilityKeyOf(
                         [&] { checkMergeCompatibility(sides.local, sides.remote, sides.log, sides.afterCommit); }),
                     IDS_SYNCEXCEPTION_DIFFERENTENCRYPTIONKEYTYPES);
    }
    {
        // Both sides share type 5, so the refusal is about the type itself and not about a
        // mismatch.
        Sides sides(5);
        EXPECT_STREQ(compatibilityKeyOf(
                         [&] { checkMergeCompatibility(sides.local, sides.remote, sides.log, sides.afterCommit); }),
                     IDS_SYNCEXCEPTION_UNRECOGNIZEDENCRYPTIONTYPE);
    }
}

TEST(MergeCompatibility, TheSmallerCardKeyOrThePasswordedSideKeepsItsKey)
{
    {
        Sides sides(2);
        sides.local.keyId = 5;
        sides.remote.keyId = 9;
        checkMergeCompatibility(sides.local, sides.remote, sides.log, sides.afterCommit);
        EXPECT_TRUE(called(sides.remote, "reencryptCards"));
        EXPECT_FALSE(called(sides.local, "reencryptCards"));
        EXPECT_EQ(sides.remote.keyId, 5u);
        // Told once the re-encrypted wallet's commit kept it, not before.
        EXPECT_EQ(sides.log.count(L"/r/W.wlt"), 0u);
        // The local wallet's commit must not release a line that is about the remote one; only the
        // remote commit below does.
        sides.afterCommit.committed(sides.local);
        EXPECT_EQ(sides.log.count(L"/r/W.wlt"), 0u);
        sides.afterCommit.committed(sides.remote);
        EXPECT_EQ(sides.log.count(L"/r/W.wlt"), 1u);
    }
    // Which side takes the other's key whatever the ids.
    struct Case {
        const char* what;
        Keeper keeper;
        bool localWithoutPassword, remoteOnBuiltInKey;
        bool localTakes;
    };
    for (const Case& c : {
             // Another wallet merged at the user's word: the linked wallet keeps its key, so the
             // other file becomes that wallet.
             Case{"another wallet at the location", Keeper::Local, false, false, false},
             Case{"another wallet here, in the linked one's place", Keeper::Remote, false, false, true},
             Case{"a local side without a password", Keeper::ByRules, true, false, true},
             // Nor does the program's built-in key of a wallet made without one count as a password.
             Case{"a remote side on the built-in key", Keeper::ByRules, false, true, false},
         }) {
        Sides sides(2);
        if (c.localWithoutPassword)
            sides.local.setPassword(nullptr);
        if (c.remoteOnBuiltInKey)
            sides.remote.settings[SettingsFields::kFlags] |= SettingsFields::kFlagNoPassword;
        // The ids alone would have the other side take the key.
        sides.local.keyId = c.localTakes ? 5 : 9;
        // When the local side is to take the key, it gets id 5 and the remote 9. By the smaller id
        // the remote side would take it instead, so the expected result can come only from the
        // keeper or the missing password.
        sides.remote.keyId = c.localTakes ? 9 : 5;
        checkMergeCompatibility(sides.local, sides.remote, sides.log, sides.afterCommit, c.keeper);
        MemoryWalletView& taker = c.localTakes ? sides.local : sides.remote;
        MemoryWalletView& keeper = c.localTakes ? sides.remote : sides.local;
        EXPECT_TRUE(called(taker, "reencryptCards")) << c.what;
        EXPECT_FALSE(called(keeper, "reencryptCards")) << c.what;
        // A recorded call alone would not show which key was used; equal ids show that the taker
        // ended with the keeper's.
        EXPECT_EQ(taker.keyId, keeper.keyId) << c.what;
    }
}

TEST(MergeCompatibility, KeyRingsFollowThePasswordChange)
{
    struct Case {
        const char* what;
        uint64_t local, remote, base;
        const char* receiver; // "local", "remote", "base" or ""
    };
    // No password times are set here, so the ids decide. With 1, 2 and base 1 the local id is
    // unchanged since the base, so the remote password is the new one and the local side receives
    // it. With 3, 2 and base 1 both have changed, and the larger id 3 is kept. With 4, 4 and base
    // 1 the sides agree and only the base is brought up to date.
    for (const Case& c : {Case{"changed remotely", 1, 2, 1, "local"}, Case{"changed locally", 2, 1, 1, "remote"},
                          Case{"changed on both sides: the larger wins", 3, 2, 1, "remote"},
                          Case{"equal with a stale base", 4, 4, 1, "base"}, Case{"all equal", 4, 4, 4, ""}}) {
        Sides sides(2);
        MemoryWalletView base(L"/b/W.lastsync");
        sides.local.passwordKeyId = c.local;
        sides.remote.passwordKeyId = c.remote;
        base.passwordKeyId = c.base;
        sides.local.keyRing = {1};
        sides.remote.keyRing = {2};
        reconcileKeyRings(sides.local, sides.remote, base, sides.afterCommit);
        // The receiver is made a std::string because comparing two character pointers would
        // compare addresses, not text.
        EXPECT_EQ(called(sides.local, "mergeKeyRing"), std::string(c.receiver) == "local") << c.what;
        EXPECT_EQ(called(sides.remote, "mergeKeyRing"), std::string(c.receiver) == "remote") << c.what;
        EXPECT_EQ(called(base, "replaceKeyRing"), std::string(c.receiver) != "") << c.what;
        // Held lines come out wallet by wallet, so both commits are reported before the log is
        // counted.
        sides.afterCommit.committed(sides.local);
        sides.afterCommit.committed(sides.remote);
        // The password taken: the wallet that took it, then whose password both now have.
        const bool taken = std::string(c.receiver) == "local" || std::string(c.receiver) == "remote";
        EXPECT_EQ(sides.log.lines.size(), taken ? 2u : 0u) << c.what;
        EXPECT_EQ(sides.log.count(L"Both now have the password that"), taken ? 1u : 0u) << c.what;
    }
}

TEST(MergeCompatibility, ThePasswordSetLastIsKeptWhateverTheBaseSays)
{
    struct Case {
        const char* what;
        uint64_t local, remote, base;
        uint32_t localTime, remoteTime;
        const char* receiver; // "local" or "remote"
        // Made or set without a password: the program's built-in key opens it.
        bool localWithout = false, remoteWithout = false;
    };
    // The rules rank: having a password first, then the later time, then the base. With ids 1 and
    // 2, base 3 and times 200 and 100, the larger id would keep the remote password, but the local
    // one is later, so the remote side receives it. A time of 0 means none: with 0 against 300 the
    // times are ignored, and the remote id equal to the base shows that the local password is the
    // changed one.
    for (const Case& c : {
             // The base names the local key, as after a dropped upload or a file restored from a
             // backup: still the newer password wins.
             Case{"newer remotely, base on the local", 1, 2, 1, 100, 200, "local"},
             Case{"newer locally, base on the remote", 2, 1, 1, 200, 100, "remote"},
             Case{"newer locally, base on neither, smaller id", 1, 2, 3, 200, 100, "remote"},
             Case{"same time: the base decides", 1, 2, 1, 100, 100, "local"},
             Case{"no time on one side: the base decides", 2, 1, 1, 0, 300, "remote"},
             // No password, however new, never replaces the user's.
             Case{"newer locally without a password", 2, 1, 1, 300, 100, "local", true, false},
             Case{"newer remotely without a password, base on the local", 1, 2, 1, 100, 300, "remote", false, true},
         }) {
        Sides sides(2);
        MemoryWalletView base(L"/b/W.lastsync");
        sides.local.passwordKeyId = c.local;
        sides.remote.passwordKeyId = c.remote;
        base.passwordKeyId = c.base;
        setPasswordTime(sides.local, c.localTime);
        setPasswordTime(sides.remote, c.remoteTime);
        if (c.localWithout)
            sides.local.settings[SettingsFields::kFlags] |= SettingsFields::kFlagNoPassword;
        if (c.remoteWithout)
            sides.remote.settings[SettingsFields::kFlags] |= SettingsFields::kFlagNoPassword;
        reconcileKeyRings(sides.local, sides.remote, base, sides.afterCommit);
        EXPECT_EQ(called(sides.local, "mergeKeyRing"), std::string(c.receiver) == "local") << c.what;
        EXPECT_EQ(called(sides.remote, "mergeKeyRing"), std::string(c.receiver) == "remote") << c.what;
    }
    // Another wallet merged at the user's word keeps the local ring, however new the other is.
    Sides sides(2);
    MemoryWalletView base(L"/b/W.lastsync");
    sides.local.passwordKeyId = 1;
    sides.remote.passwordKeyId = 2;
    setPasswordTime(sides.local, 100);
    setPasswordTime(sides.remote, 200);
    // By time the remote password, 200 against 100, would win and the local side would receive it;
    // Keeper::Local turns this round.
    reconcileKeyRings(sides.local, sides.remote, base, sides.afterCommit, Keeper::Local);
    EXPECT_TRUE(called(sides.remote, "mergeKeyRing"));
    EXPECT_FALSE(called(sides.local, "mergeKeyRing"));
    // Another wallet put in the linked one's place here, merged at the user's word, takes the
    // location's ring, however new its own.
    Sides replaced(2);
    replaced.local.passwordKeyId = 2;
    replaced.remote.passwordKeyId = 1;
    setPasswordTime(replaced.local, 200);
    setPasswordTime(replaced.remote, 100);
    // The mirror case: the local password is the later one, yet Keeper::Remote makes the local
    // side the receiver. The base is the one the call above has already worked on.
    reconcileKeyRings(replaced.local, replaced.remote, base, replaced.afterCommit, Keeper::Remote);
    EXPECT_TRUE(called(replaced.local, "mergeKeyRing"));
    EXPECT_FALSE(called(replaced.remote, "mergeKeyRing"));
}

TEST(SyncWalletsEntry, ARefusingRemoteAndACancelledMerge)
{
    ScratchFolder scratch;
    RecordingLog log;
    AttachedFileManager files;
    {
        MemoryWalletView local;
        DisagreeingWalletView remote;
        LastSyncView base(TandrelSyncContext::instance(), scratch.file("W.lastsync").c_str(), true);
        // Starts as true in both blocks so that the two endings can be told apart: it is still
        // true after the refusal here, while the cancelled merge below has to clear it.
        bool changed = true;
        EXPECT_FALSE(
            syncWallets(local, remote, base, files, kSyncTwoWay, log, SyncQaLog::instance(), changed, nullptr));
        EXPECT_TRUE(changed);
        // The refusal comes before the local wallet is opened, so nothing in it can have been
        // touched.
        EXPECT_FALSE(local.opened);
        ASSERT_EQ(log.lines.size(), 1u);
        EXPECT_EQ(log.lines[0].text, resourceText(IDS_SYNCLOG_FOUNDDIFFERENTKESTRINVERSIONONDEVICE));
    }
    // The log serves both blocks; the refusal's line would otherwise break the check for an empty
    // log below.
    log.lines.clear();
    {
        CancellingWalletView local;
        MemoryWalletView remote;
        for (int64_t id : {1, 2}) {
            local.putCard(*card(id));
            remote.putCard(*card(id));
        }
        // Sound sides: the cards' category exists.
        local.categories[1].category.setName(L"Cards");
        remote.categories[1].category.setName(L"Cards");
        LastSyncView base(TandrelSyncContext::instance(), scratch.file("W.lastsync").c_str(), true);
        bool changed = true;
        // The cancellation does not leave syncWallets as an exception. It becomes a false result
        // without a log line, with both wallets closed last and nothing committed to the local
        // one.
        EXPECT_FALSE(
            syncWallets(local, remote, base, files, kSyncTwoWay, log, SyncQaLog::instance(), changed, nullptr));
        EXPECT_FALSE(changed);
        EXPECT_TRUE(log.lines.empty());
        EXPECT_EQ(local.calls.back(), "close");
        EXPECT_EQ(remote.calls.back(), "close");
        EXPECT_EQ(local.commitCount, 0u);
    }
}
