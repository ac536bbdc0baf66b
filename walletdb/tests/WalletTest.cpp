/*
 * Exercises a wallet through real files: opening, passwords, user names, deletions, emergency
 * reset cards and conversion between format versions. A typical test fills a sample wallet through
 * transactions, closes it, and opens the same path with a second wallet, which can only know what
 * reached the disk. The conversion tests also put a file system under the wallet that fails at one
 * chosen step, and then check that the old file is still the wallet. Reset cards and conversions
 * work on an unlocked wallet, so the password comes before them.
 */
#include "WalletTestSupport.h"
#include "base/testing/ScratchFolder.h"
#include "base/testing/SharedFolderAttack.h"

#include "base/posix/PosixFileSystem.h"
#include "base/posix/PosixPlatform.h"
#include "walletdb/DDCardRec.h"
#include "walletdb/DDResetRecord.h"
#include "walletdb/RecordText.h"
#include "walletdb/Wallet.h"
#include "walletdb/blockfile/DBAccess.h"
#include "walletdb/blockfile/ResultCodes.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <cwchar>
#include <cwctype>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

using namespace DBWallet;
using namespace wallettest;

namespace {

constexpr uint32_t kPasswordCardType = 4;
constexpr uint16_t kPasswordCardUserName = 0x8017;

// Serves new and existing paths alike; whether the file had to be created is not passed on.
uint32_t openWalletFile(Wallet& wallet, const std::wstring& path)
{
    bool created = false;
    return wallet.openFile(path.c_str(), created, DBWallet::DBAccess::MODE_SHARE_READ, 0);
}

// A wallet with a password, a category "Bank" and a card "Checking" holding a secret.
struct SampleWallet {
    // Uses EXPECT because gtest's ASSERT macros return from the function, which a constructor does
    // not allow. A failed step is therefore reported but the test runs on, with a category of 0 if
    // adding it failed.
    explicit SampleWallet(const std::wstring& path, uint32_t version = 13) : wallet(version)
    {
        EXPECT_EQ(openWalletFile(wallet, path), RESULT_OK);
        EXPECT_EQ(change(wallet, [&] { return wallet.setPassword(L"old secret"); }), RESULT_OK);
        category = addCategory(wallet, L"Bank");
        EXPECT_EQ(addCard(wallet, category, L"Checking", L"PIN 4711"), RESULT_OK);
    }
    Wallet wallet;
    uint64_t category = 0;
};

// A null user name leaves the field out of the card, while an empty one sets it to empty text. A
// code returned early from the lambda ends the transaction as failed.
uint32_t addUserNameCard(Wallet& wallet, uint64_t category, const wchar_t* name, const wchar_t* userName)
{
    return change(wallet, [&]() -> uint32_t {
        DDCardRec card;
        if (uint32_t code = card.CreateCard(name, category, kPasswordCardType, ~uint64_t(0)))
            return code;
        if (userName)
            if (uint32_t code = card.SetCharField(kPasswordCardUserName, userName))
                return code;
        return wallet.addCard(card, true);
    });
}

std::wstring textOf(const DDRecord& record, uint16_t id) { return recordText(record, id); }

} // namespace

// Closing is the exception among these calls: with nothing open it still succeeds.
TEST(Wallet, WithNothingOpenEveryOperationAnswersNotOpen)
{
    Wallet wallet;
    uint8_t settings[172];
    EXPECT_EQ(wallet.getSettings(settings, sizeof settings), DBA_DATABASE_NOT_OPEN);
    EXPECT_EQ(wallet.commit(), DBA_DATABASE_NOT_OPEN);
    EXPECT_EQ(wallet.convertToVersion(13), DBA_DATABASE_NOT_OPEN);
    EXPECT_FALSE(wallet.isDatabaseOpen());
    EXPECT_EQ(std::wstring(wallet.getPassword()), L"");
    EXPECT_EQ(wallet.close(), RESULT_OK);
}

// The open is refused for its version, after which the wallet must still name the current file,
// read from it and write to it.
TEST(Wallet, AFailedOpenKeepsTheWalletThatWasOpen)
{
    ScratchFolder folder;
    {
        Wallet older(12);
        ASSERT_EQ(openWalletFile(older, folder.file("older.wlt")), RESULT_OK);
        EXPECT_EQ(older.getDatabaseVersion(), 12u);
    }
    SampleWallet sample(folder.file("current.wlt"));
    // Raised only now and only on this wallet, so the version 12 file made above falls below the
    // minimum.
    sample.wallet.setMinimumVersion(13);
    EXPECT_EQ(openWalletFile(sample.wallet, folder.file("older.wlt")), DBW_DATABASE_VERSION_OLD);
    EXPECT_EQ(std::wstring(sample.wallet.getFilePath()), folder.file("current.wlt"));
    uint32_t code = 0;
    EXPECT_EQ(cardSecret(sample.wallet, sample.category, L"Checking", code), L"PIN 4711");
    EXPECT_EQ(addCard(sample.wallet, sample.category, L"Savings", L"x"), RESULT_OK);
}

// The weight is the number of cards with that name: "anna" is on cards a and c and gets 2. Names
// of equal weight are expected in reverse alphabetical order, here bob, abc, ab, which is not the
// order they were added in. The empty and the missing name of cards f and g are not listed.
TEST(Wallet, UserNamesAreCountedAndSortedMostUsedFirst)
{
    ScratchFolder folder;
    SampleWallet sample(folder.file("names.wlt"));
    const struct {
        const wchar_t* card;
        const wchar_t* userName;
    } cards[] = {{L"a", L"anna"}, {L"b", L"bob"}, {L"c", L"anna"}, {L"d", L"ab"},
                 {L"e", L"abc"},  {L"f", L""},    {L"g", nullptr}};
    for (const auto& c : cards)
        ASSERT_EQ(addUserNameCard(sample.wallet, sample.category, c.card, c.userName), RESULT_OK);

    Wallet::UsernameList names;
    // Collecting has to replace what the list held, so this entry must not show up in the result.
    names.append({7, L"left over"});
    ASSERT_EQ(sample.wallet.collectUserNames(names), RESULT_OK);
    std::vector<std::pair<uint32_t, std::wstring>> listed;
    for (const auto& entry : names)
        listed.emplace_back(entry.weight, entry.name);
    EXPECT_EQ(listed,
              (std::vector<std::pair<uint32_t, std::wstring>>{{2, L"anna"}, {1, L"bob"}, {1, L"abc"}, {1, L"ab"}}));
}

TEST(Wallet, DeletionsAreWrittenWhenTheirTransactionEndsAndOnlyIfItSucceeds)
{
    ScratchFolder folder;
    const std::wstring path = folder.file("deletions.wlt");
    uint64_t category = 0;
    std::vector<uint64_t> ids;
    {
        SampleWallet sample(path);
        category = sample.category;
        for (const wchar_t* name : {L"one", L"two", L"three"}) {
            ASSERT_EQ(addCard(sample.wallet, category, name, L"secret"), RESULT_OK);
            DDCardRec card;
            ASSERT_EQ(sample.wallet.getCardByName(category, name, card, false), RESULT_OK);
            // The ids are kept because the cards are looked up by id after their deletion, in this
            // wallet and in the reopened one.
            ids.push_back(card.LongLongFieldValue(DDCardRec::CARD_ID));
        }
        // A failed transaction takes its deletions back with it.
        EXPECT_EQ(change(sample.wallet,
                         [&]() -> uint32_t {
                             if (uint32_t code = sample.wallet.deleteCard(ids[0], true, nullptr))
                                 return code;
                             // The deletion itself worked; this code only stands for a later step
                             // that fails, and it must come back unchanged from the transaction.
                             return DBW_FUNCTION_NOT_SUPPORTED;
                         }),
                  DBW_FUNCTION_NOT_SUPPORTED);
        bool exists = false;
        ASSERT_EQ(sample.wallet.doesCardExist(ids[0], exists), RESULT_OK);
        EXPECT_TRUE(exists);
        // Two deletions in one transaction: the table is written once, at its end.
        ASSERT_EQ(change(sample.wallet,
                         [&]() -> uint32_t {
                             if (uint32_t code = sample.wallet.deleteCard(ids[1], true, nullptr))
                                 return code;
                             return sample.wallet.deleteCard(ids[2], true, nullptr);
                         }),
                  RESULT_OK);
        sample.wallet.close();
    }
    // A fresh wallet sees only what was written to the file, not what the first one held in
    // memory.
    Wallet reopened;
    ASSERT_EQ(openWalletFile(reopened, path), RESULT_OK);
    ASSERT_EQ(reopened.providePassword(L"old secret"), RESULT_OK);
    for (size_t i = 0; i < ids.size(); ++i) {
        bool exists = false;
        ASSERT_EQ(reopened.doesCardExist(ids[i], exists), RESULT_OK);
        // Only the first card is left: its deletion was taken back, while the other two were
        // deleted in a transaction that succeeded.
        EXPECT_EQ(exists, i == 0) << i;
    }
    uint32_t code = 0;
    EXPECT_EQ(cardSecret(reopened, category, L"Checking", code), L"PIN 4711");
}

// The keys are read from the card while the wallet is unlocked, then used on a locked one. They
// are tried once with a wrong digit and once in another spelling; afterwards a new password is set
// without giving the old one.
TEST(Wallet, EmergencyResetCardUnlocksWithItsKeysTypedLoosely)
{
    ScratchFolder folder;
    const std::wstring path = folder.file("reset.wlt");
    std::wstring keys[4];
    {
        SampleWallet sample(path);
        DDResetRecord missing;
        EXPECT_EQ(sample.wallet.getEmergencyResetCard(missing), DBW_RECORD_NOT_FOUND);

        DDResetRecord record;
        ASSERT_EQ(change(sample.wallet,
                         [&] {
                             return sample.wallet.createEmergencyResetCard(sample.category, L"Desk drawer",
                                                                           L"2026-12-12", L"Keep it safe", record);
                         }),
                  RESULT_OK);
        // Copied out of the record, since it and the sample wallet end with this block and the
        // keys are needed after it.
        for (int i = 0; i < 4; ++i)
            keys[i] = textOf(record, DDResetRecord::kKeyFieldIds[i]);
        EXPECT_EQ(keys[0].size(), 16u);
    }

    Wallet wallet;
    ASSERT_EQ(openWalletFile(wallet, path), RESULT_OK);
    ASSERT_FALSE(wallet.isUnlocked());
    DDResetRecord found;
    ASSERT_EQ(wallet.getEmergencyResetCard(found), RESULT_OK) << "found while locked";
    EXPECT_EQ(found.getPaperLocation(), L"Desk drawer");

    std::wstring wrong = keys[3];
    // Changes the digit whatever it was: a 0 becomes 1, anything else becomes 0. Three right keys
    // and one that is off by a digit must not unlock.
    wrong[0] = wrong[0] == L'0' ? L'1' : L'0';
    EXPECT_EQ(wallet.emergencyUnlock(keys[0].c_str(), keys[1].c_str(), keys[2].c_str(), wrong.c_str()),
              DBW_INCORRECT_PASSWORD);
    EXPECT_FALSE(wallet.isUnlocked());

    // Upper case, with dashes between the pairs of digits.
    std::wstring typed[4];
    for (int i = 0; i < 4; ++i)
        for (size_t j = 0; j < keys[i].size(); ++j) {
            // A dash goes before every even position but the first, so the 16 digits of a key
            // become 23 characters, as in 01-23-45 and so on.
            if (j > 0 && j % 2 == 0)
                typed[i] += L'-';
            typed[i] += static_cast<wchar_t>(std::towupper(keys[i][j]));
        }
    ASSERT_EQ(wallet.emergencyUnlock(typed[0].c_str(), typed[1].c_str(), typed[2].c_str(), typed[3].c_str()),
              RESULT_OK);
    EXPECT_TRUE(wallet.isUnlocked());
    uint32_t code = 0;
    DDCardRec card;
    // The sample wallet and its category id are gone, but the reset card was made in the same
    // category as "Checking", so its parent id leads there.
    ASSERT_EQ(wallet.getCardByName(found.LongLongFieldValue(DDCardRec::PARENT_ID), L"Checking", card, true), RESULT_OK);
    EXPECT_EQ(textOf(card, DDCardRec::NOTES), L"PIN 4711");
    EXPECT_EQ(change(wallet, [&] { return wallet.setPassword(L"new secret"); }), RESULT_OK);
    wallet.close();

    // Opening again after the close shows that the new password went into the file and that the
    // card can be read with it.
    ASSERT_EQ(openWalletFile(wallet, path), RESULT_OK);
    EXPECT_EQ(wallet.providePassword(L"new secret"), RESULT_OK);
    EXPECT_EQ(cardSecret(wallet, found.LongLongFieldValue(DDCardRec::PARENT_ID), L"Checking", code), L"PIN 4711");
}

// The reset card is made in no-password mode, then a password is set. From there on the old card
// must not be found, its location must carry over to the remade card, and only the new keys may
// unlock.
TEST(Wallet, AResetCardMadeForAnOldKeyIsRemadeForTheNewOne)
{
    ScratchFolder folder;
    const std::wstring path = folder.file("nopassword.wlt");
    Wallet wallet(13);
    ASSERT_EQ(openWalletFile(wallet, path), RESULT_OK);
    ASSERT_EQ(change(wallet, [&] { return wallet.setNoPassword(); }), RESULT_OK);
    const uint64_t category = addCategory(wallet, L"Bank");
    ASSERT_EQ(addCard(wallet, category, L"Checking", L"PIN 4711"), RESULT_OK);
    DDResetRecord made;
    ASSERT_EQ(change(wallet, [&] { return wallet.createEmergencyResetCard(category, L"Desk", L"1.1.26", L"", made); }),
              RESULT_OK);
    std::wstring oldKeys[4];
    for (int i = 0; i < 4; ++i)
        oldKeys[i] = textOf(made, DDResetRecord::kKeyFieldIds[i]);

    // Leaving no-password mode gives the wallet a new key: the card no longer answers for it.
    ASSERT_EQ(change(wallet, [&] { return wallet.setPassword(L"now a secret"); }), RESULT_OK);
    DDResetRecord stale;
    // The card was never deleted; it is no longer reported because it was made for the former key.
    EXPECT_EQ(wallet.getEmergencyResetCard(stale), DBW_RECORD_NOT_FOUND);
    DDResetRecord remade;
    bool changed = false;
    ASSERT_EQ(change(wallet, [&] { return wallet.remakeEmergencyResetCard(L"2.2.26", remade, changed); }), RESULT_OK);
    EXPECT_TRUE(changed);
    EXPECT_EQ(textOf(remade, DDResetRecord::FIELD_DATE), L"2.2.26");
    EXPECT_EQ(remade.getPaperLocation(), L"Desk");
    std::wstring newKeys[4];
    // Has to be read before the second remake, which is handed the same record.
    for (int i = 0; i < 4; ++i)
        newKeys[i] = textOf(remade, DDResetRecord::kKeyFieldIds[i]);
    EXPECT_NE(newKeys[0], oldKeys[0]);
    // The flag is still true from the first remake, so the check below also proves that the call
    // sets it to false.
    ASSERT_EQ(change(wallet, [&] { return wallet.remakeEmergencyResetCard(L"3.3.26", remade, changed); }), RESULT_OK);
    EXPECT_FALSE(changed) << "a card of the wallet's key stays as it is";
    wallet.close();

    Wallet reopened;
    ASSERT_EQ(openWalletFile(reopened, path), RESULT_OK);
    EXPECT_EQ(reopened.emergencyUnlock(oldKeys[0].c_str(), oldKeys[1].c_str(), oldKeys[2].c_str(), oldKeys[3].c_str()),
              DBW_INCORRECT_PASSWORD);
    ASSERT_EQ(reopened.emergencyUnlock(newKeys[0].c_str(), newKeys[1].c_str(), newKeys[2].c_str(), newKeys[3].c_str()),
              RESULT_OK);
    uint32_t code = 0;
    EXPECT_EQ(cardSecret(reopened, category, L"Checking", code), L"PIN 4711");
}

// A password that came from a computer whose clock runs ahead is replaced by one dated after it, so
// that a sync takes the one set last for the newer; by a clock that agrees, the new one is dated now.
TEST(Wallet, ANewPasswordIsDatedAfterTheOneItReplaces)
{
    ScratchFolder folder;
    // Taken once before the loop as a lower bound: no password set below can be dated earlier by a
    // clock that runs forward.
    const uint32_t now = static_cast<uint32_t>(std::time(nullptr));
    for (const uint32_t version : {12u, 13u}) {
        SCOPED_TRACE(version);
        SampleWallet sample(folder.file(("dated" + std::to_string(version) + ".wlt").c_str()), version);
        Wallet& wallet = sample.wallet;
        const uint32_t aDayAhead = now + 86400;
        // Overwrites the date of the sample's own password, as if it had been set tomorrow. The
        // next password cannot take the current time without looking older, so it is dated one
        // second after this one.
        ASSERT_EQ(change(wallet, [&] { return wallet.setPasswordSetTime(aDayAhead); }), RESULT_OK);
        ASSERT_EQ(change(wallet, [&] { return wallet.setPassword(L"set after it"); }), RESULT_OK);
        uint32_t seconds = 0;
        ASSERT_EQ(wallet.getPasswordSetTime(seconds), RESULT_OK);
        EXPECT_EQ(seconds, aDayAhead + 1);

        // With the old date a day in the past, the new password takes the current time. The clock
        // may tick between the calls, so the date is checked against a range and not a single
        // second.
        ASSERT_EQ(change(wallet, [&] { return wallet.setPasswordSetTime(now - 86400); }), RESULT_OK);
        ASSERT_EQ(change(wallet, [&] { return wallet.setPassword(L"set later still"); }), RESULT_OK);
        ASSERT_EQ(wallet.getPasswordSetTime(seconds), RESULT_OK);
        EXPECT_GE(seconds, now);
        EXPECT_LE(seconds, static_cast<uint32_t>(std::time(nullptr)));
    }
}

// In a version 12 wallet making the card fails for its kind of encryption, while unlocking answers
// just as it does for wrong keys.
TEST(Wallet, ResetCardsNeedTheKeyRecordsOfFormat13)
{
    ScratchFolder folder;
    SampleWallet sample(folder.file("twelve.wlt"), 12);
    DDResetRecord record;
    EXPECT_EQ(sample.wallet.createEmergencyResetCard(sample.category, L"", L"", L"", record), DBW_ENCRYPTION_TYPE);
    EXPECT_EQ(sample.wallet.emergencyUnlock(L"", L"", L"", L""), DBW_INCORRECT_PASSWORD);
}

// Goes from 13 to 12 and back on the open wallet, then reads all of it through a new one. The
// category id taken before the first conversion is still used at the end, so ids have to survive
// as well as names, notes and pictures.
TEST(Wallet, ConversionToAnotherVersionAndBackKeepsEverything)
{
    ScratchFolder folder;
    const std::wstring path = folder.file("convert.wlt");
    // The bytes are all alike, so the final comparison checks the length and the value but would
    // not notice blocks in the wrong order.
    const std::vector<uint8_t> picture(5000, 0x5A);
    SampleWallet sample(path);
    ASSERT_EQ(addCard(sample.wallet, sample.category, L"Scan", L"passport", &picture), RESULT_OK);

    ASSERT_EQ(sample.wallet.convertToVersion(12), RESULT_OK);
    EXPECT_EQ(sample.wallet.getDatabaseVersion(), 12u);
    EXPECT_TRUE(sample.wallet.isUnlocked()) << "reopened with the password";
    ASSERT_EQ(sample.wallet.convertToVersion(13), RESULT_OK);
    EXPECT_EQ(sample.wallet.getDatabaseVersion(), 13u);
    sample.wallet.close();
    EXPECT_EQ(folder.names(), std::vector<std::string>{"convert.wlt"}) << "no temporary file is left behind";

    Wallet reopened;
    ASSERT_EQ(openWalletFile(reopened, path), RESULT_OK);
    ASSERT_EQ(reopened.providePassword(L"old secret"), RESULT_OK);
    uint32_t code = 0;
    EXPECT_EQ(cardSecret(reopened, sample.category, L"Checking", code), L"PIN 4711");
    EXPECT_EQ(cardPicture(reopened, sample.category, L"Scan", code), picture);
    Category* bank = nullptr;
    EXPECT_EQ(reopened.getCategory(sample.category, bank), RESULT_OK);
}

TEST(Wallet, ConversionInASharedFolderNeitherDestroysOtherFilesNorLetsItsWalletBecomeALink)
{
    if (!SharedFolderAttack::possible())
        GTEST_SKIP() << "becoming another user takes root";
    // Step 0 strikes at every step; then at each single step until the conversion takes no more.
    for (int step = 0;; ++step) {
        SharedFolderAttack attack;
        const std::wstring path = attack.shared("convert.wlt");
        SampleWallet sample(path);
        attack.leaveAlone({"convert.wlt"});
        attack.strikeAt(step);
        const uint32_t result = sample.wallet.convertToVersion(12);
        attack.stop();
        ASSERT_FALSE(attack.failedToStrike()) << step;
        EXPECT_TRUE(attack.victimIntact()) << step;
        ASSERT_FALSE(SharedFolderAttack::isLink(path)) << step;
        // The conversion may succeed or fail when disturbed, but the version must agree with its
        // result: 12 after success, otherwise still 13.
        EXPECT_EQ(sample.wallet.getDatabaseVersion(), result == RESULT_OK ? 12u : 13u) << step;
        sample.wallet.close();
        Wallet reopened;
        ASSERT_EQ(openWalletFile(reopened, path), RESULT_OK) << step;
        ASSERT_EQ(reopened.providePassword(L"old secret"), RESULT_OK) << step;
        uint32_t code = 0;
        EXPECT_EQ(cardSecret(reopened, sample.category, L"Checking", code), L"PIN 4711") << step;
        // Ends the loop once the chosen step lies beyond the last one taken. A conversion of 9
        // steps is run for 0 to 10, and the run for 10 stops it. Step 0 never ends the loop, since
        // it is no single step.
        if (step > 0 && attack.steps() < step)
            break;
    }
}

// Versions outside the supported range fail with different codes: 14 and 0 are no versions at all,
// 11 is one that is too old. Asking for the version the wallet already has succeeds without a
// change to the file.
TEST(Wallet, ConversionRefusesWhatItCannotDoBeforeTouchingTheFile)
{
    ScratchFolder folder;
    const std::wstring path = folder.file("refuse.wlt");
    SampleWallet sample(path);
    // Writes out what may still be pending, so that a difference found later can only come from
    // the conversion calls.
    sample.wallet.commit();
    const std::vector<uint8_t> before = bytesOf(path);
    EXPECT_EQ(sample.wallet.convertToVersion(14), DBW_DATABASE_VERSION);
    EXPECT_EQ(sample.wallet.convertToVersion(0), DBW_DATABASE_VERSION);
    EXPECT_EQ(sample.wallet.convertToVersion(11), DBW_DATABASE_VERSION_OLD);
    EXPECT_EQ(sample.wallet.convertToVersion(13), RESULT_OK);
    EXPECT_EQ(bytesOf(path), before);
    EXPECT_EQ(folder.names(), std::vector<std::string>{"refuse.wlt"});

    ASSERT_EQ(sample.wallet.lock(), RESULT_OK);
    EXPECT_EQ(sample.wallet.convertToVersion(13), DBW_PASSWORD_NOT_GIVEN) << "locked, even for its own version";
    EXPECT_EQ(sample.wallet.convertToVersion(12), DBW_PASSWORD_NOT_GIVEN);
}

namespace {

// The Linux file system with one step of a conversion made to fail.
class FaultyFileSystem : public platformlibposix::PosixFileSystem {
public:
    // Apart from None, each value picks one call to fail. ReopenOnce differs from the rest: it
    // lets the move succeed and fails the first open after it, when the new file already has the
    // wallet's path.
    enum class Fault { None, FirstTempName, WriteCopy, SecondTempName, Copy, Move, ReopenOnce };
    Fault fault = Fault::None;

    // Every call is counted, also those that go through, because the fault is chosen by its place
    // in the sequence.
    cpplib::TCRefPtr<cpplib::File> makeTempFile(const cpplib::TCRefPtr<cpplib::Folder>& folder, const wchar_t* prefix,
                                                int counter) override
    {
        return failsTempName() ? injected(cpplib::TCRefPtr<cpplib::File>())
                               : PosixFileSystem::makeTempFile(folder, prefix, counter);
    }
    bool copyFileObject(const cpplib::TCRefPtr<cpplib::File>& from, const cpplib::TCRefPtr<cpplib::File>& to,
                        bool overwrite) override
    {
        return fault == Fault::Copy ? injected(false) : PosixFileSystem::copyFileObject(from, to, overwrite);
    }
    bool moveFileObject(const cpplib::TCRefPtr<cpplib::File>& from, const cpplib::TCRefPtr<cpplib::File>& to) override
    {
        if (fault == Fault::Move)
            return injected(false);
        const bool moved = PosixFileSystem::moveFileObject(from, to);
        // Armed by the first successful move only. A later move, such as one that puts the old
        // file back, leaves the counter alone, so the open after it can work.
        if (moved && fault == Fault::ReopenOnce && m_failOpens == 0)
            m_failOpens = 1;
        return moved;
    }
    cpplib::TCRefPtr<cpplib::FileStream> openStreamForFile(const cpplib::TCRefPtr<cpplib::File>& file,
                                                           cpplib::OpenAccess access, cpplib::OpenShare share,
                                                           cpplib::OpenDisposition disposition,
                                                           cpplib::OpenOptions option1,
                                                           cpplib::OpenOptions option2) override
    {
        // Zeroed, so the search below finds a terminated string.
        wchar_t path[1024] = {};
        // Fails every open whose path has a part beginning with WLT. The comparison is
        // case-sensitive, so the wallet's own "fault.wlt" does not match and can still be opened.
        if (fault == Fault::WriteCopy && file && file->getPath(path, 1024) && std::wcsstr(path, L"/WLT"))
            return injected(cpplib::TCRefPtr<cpplib::FileStream>());
        // The counter goes from 0, not armed, to 1, the next open fails, to 2, used up; it never
        // returns to 0.
        if (m_failOpens == 1) {
            m_failOpens = 2;
            return injected(cpplib::TCRefPtr<cpplib::FileStream>());
        }
        return PosixFileSystem::openStreamForFile(file, access, share, disposition, option1, option2);
    }
    // Once a failure has been injected this keeps answering EIO, because the flag is not cleared
    // again.
    int getLastError() override { return m_injected ? EIO : PosixFileSystem::getLastError(); }

private:
    // With SecondTempName the first call passes, the second fails and a third passes again. Must
    // run once per request, as it does the counting.
    bool failsTempName()
    {
        ++m_tempNames;
        return (fault == Fault::FirstTempName && m_tempNames == 1) ||
               (fault == Fault::SecondTempName && m_tempNames == 2);
    }
    // Returns the given failure value, a null reference or false, and notes that the error code is
    // now an injected one.
    template <typename T>
    T injected(T value)
    {
        m_injected = true;
        return value;
    }
    int m_tempNames = 0;
    int m_failOpens = 0;
    bool m_injected = false;
};

class FaultyPlatform : public platformlibposix::PosixPlatform {
public:
    cpplib::TCRefPtr<cpplib::FileSystem> getFileSystem() override { return files; }
    // One instance is handed out for every request, so a fault set here by the test reaches the
    // wallet that is already using it. Its counters start at zero with each new platform.
    cpplib::TCRefPtr<FaultyFileSystem> files{new FaultyFileSystem};
};

} // namespace

class ConversionFault : public ::testing::TestWithParam<FaultyFileSystem::Fault> {};

// Whatever step fails, the conversion must report it and leave the version 13 file open, unlocked
// and under its old path, with no temporary file beside it. For ReopenOnce this means that the
// finished move has to be undone.
TEST_P(ConversionFault, LeavesTheWalletReadableUnderItsPath)
{
    ScratchFolder folder;
    const std::wstring path = folder.file("fault.wlt");
    uint64_t category = 0;
    {
        SampleWallet sample(path);
        category = sample.category;
    }
    // Declared before the wallet, which holds a pointer to it, and therefore destroyed after it.
    FaultyPlatform platform;
    Wallet wallet(0, &platform);
    ASSERT_EQ(openWalletFile(wallet, path), RESULT_OK);
    ASSERT_EQ(wallet.providePassword(L"old secret"), RESULT_OK);
    // Set only after the wallet is open and unlocked, so that nothing but the conversion meets the
    // fault.
    platform.files->fault = GetParam();

    const uint32_t result = wallet.convertToVersion(12);
    EXPECT_NE(result, RESULT_OK);
    EXPECT_EQ(wallet.getDatabaseVersion(), 13u) << "the old file is the wallet again";
    EXPECT_TRUE(wallet.isUnlocked());
    uint32_t code = 0;
    EXPECT_EQ(cardSecret(wallet, category, L"Checking", code), L"PIN 4711");
    wallet.close();
    EXPECT_EQ(folder.names(), std::vector<std::string>{"fault.wlt"});

    // Uses the ordinary platform, so the file is judged without any injected failure.
    Wallet reopened;
    ASSERT_EQ(openWalletFile(reopened, path), RESULT_OK);
    EXPECT_EQ(reopened.getDatabaseVersion(), 13u);
    EXPECT_EQ(reopened.providePassword(L"old secret"), RESULT_OK);
}

// None is left out, as the test expects the conversion to fail.
INSTANTIATE_TEST_SUITE_P(EachStep, ConversionFault,
                         ::testing::Values(FaultyFileSystem::Fault::FirstTempName, FaultyFileSystem::Fault::WriteCopy,
                                           FaultyFileSystem::Fault::SecondTempName, FaultyFileSystem::Fault::Copy,
                                           FaultyFileSystem::Fault::Move, FaultyFileSystem::Fault::ReopenOnce));
