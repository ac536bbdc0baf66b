// Upgrading whole wallets of formats 10 and 11: passwords and the lock-out, the cards as the new
// format has them, embedded files byte for byte, cards that cannot be converted, and the old file
// left as it was whenever the upgrade does not finish.
#include "base/testing/ScratchFolder.h"
#include "walletdb/tests/WalletTestSupport.h"
#include "walletdb/upgrade/tests/UpgradeTestSupport.h"

#include "walletdb/Category.h"
#include "walletdb/RecordText.h"
#include "walletdb/SettingsRecord.h"
#include "walletdb/UniqueId.h"
#include "walletdb/blockfile/ResultCodes.h"
#include "walletdb/upgrade/WalletUpgrader.h"

#include <gtest/gtest.h>

using namespace DBWallet;
using namespace upgradetest;

namespace {

// Not plain ASCII on purpose of the checks below: the same text has to open the old file, the
// upgrader and the new file.
const wchar_t* const kUpgraderPassword = L"pässwörd";
constexpr uint16_t kPasswordCardFirstFree = 0x801E; // card type 4
// The second term adds 1 for every 256 bytes, so neighbouring stretches of 256 differ. Without it
// i * 7 would repeat, and a block stored twice or in the wrong place could go unnoticed.
const std::vector<uint8_t> kPicture = [] {
    std::vector<uint8_t> bytes(6000);
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = uint8_t(i * 7 + (i >> 8));
    return bytes;
}();

// The ids of the two categories. They are the same before and after the upgrade, so the tests can
// look cards up in the new file with them.
struct OldWallet {
    uint64_t personal = 0;
    uint64_t web = 0;
};

// Format 11 with a category tree, a password card with a linked attachment, a picture card with
// an embedded picture, one with notes and a linked attachment, and a free-form card whose font
// size is still text.
OldWallet writeVersion11(const ScratchFolder& folder, const std::wstring& path, const wchar_t* password)
{
    // Filled by the callback below, which runs before writeOlderCopy returns. The ASSERT lines in
    // the callback leave only the callback, so the copy is still written after a failure there.
    OldWallet ids;
    writeOlderCopy(folder.file("scratch.wlt"), path, 11, password, [&](Wallet& wallet) {
        ids.personal = newUniqueId();
        ids.web = newUniqueId();
        auto* personal = new Category;
        personal->setName(L"Personal");
        personal->setId(ids.personal);
        auto* web = new Category;
        web->setName(L"Web");
        web->setId(ids.web);
        // The tree is put together first and then appended through its root, so one change adds
        // both categories. Nothing here deletes them: the child is handed to its parent and the
        // parent to the wallet.
        personal->addChild(web);
        ASSERT_EQ(wallettest::change(wallet, [&] { return wallet.appendCategory(personal); }), RESULT_OK);
        // A path is set but no file is embedded, which makes this attachment a link. Field 0x8016
        // is filled as well, to show that the link does not overwrite a field in use.
        ASSERT_EQ(addCard(wallet, ids.personal, L"Mail log-in", 4,
                          [](DDCardRec& card) {
                              if (uint32_t code = card.SetCharField(0x8016, L"mail system"))
                                  return code;
                              return card.SetCharField(DDCardRec::ATTACHMENT_PATH, L"/home/ana/docs/manual.pdf");
                          }),
                  RESULT_OK);
        // The callback embeds the file inside the same transaction that adds the card, so the two
        // are stored together or not at all.
        ASSERT_EQ(addCard(wallet, ids.web, L"Holiday", 20,
                          [&](DDCardRec& card) {
                              return card.EmbedFileData(wallet, DDCardRec::SLOT_PICTURE, kPicture.data(),
                                                        uint32_t(kPicture.size()), L"beach.png", true);
                          }),
                  RESULT_OK);
        ASSERT_EQ(addCard(wallet, ids.web, L"Scan", 20,
                          [](DDCardRec& card) {
                              if (uint32_t code = card.SetCharField(DDCardRec::NOTES, L"first line"))
                                  return code;
                              return card.SetCharField(DDCardRec::ATTACHMENT_PATH, L"/scans/passport.jpg");
                          }),
                  RESULT_OK);
        ASSERT_EQ(
            addCard(wallet, ids.personal, L"Memo", 2, [](DDCardRec& card) { return card.SetCharField(0x8019, L"14"); }),
            RESULT_OK);
        ASSERT_EQ(wallettest::change(wallet, [&] { return wallet.setPasswordHint(L"the usual"); }), RESULT_OK);
        ASSERT_EQ(wallettest::change(wallet, [&] { return wallet.setInactivityTimeout(900); }), RESULT_OK);
    });
    return ids;
}

} // namespace

TEST(WalletUpgrader, Version11WithAPasswordBecomesVersion13WithTheSamePasswordAndEveryCard)
{
    ScratchFolder folder;
    const std::wstring path = folder.file("old.wlt");
    const OldWallet ids = writeVersion11(folder, path, kUpgraderPassword);

    {
        WalletUpgrader upgrader(nullptr, 13);
        ASSERT_EQ(upgrader.open(path.c_str(), nullptr), RESULT_OK);
        // Without the password the upgrade is refused. The file is then opened anew, and one wrong
        // guess does not keep the right password from working.
        EXPECT_EQ(upgrader.upgrade(nullptr), DBW_PASSWORD_NOT_GIVEN);
        ASSERT_EQ(upgrader.open(path.c_str(), nullptr), RESULT_OK);
        EXPECT_EQ(upgrader.providePassword(L"guess"), DBW_INCORRECT_PASSWORD);
        ASSERT_EQ(upgrader.providePassword(kUpgraderPassword), RESULT_OK);
        WalletUpgrader::CardNameList failed;
        ASSERT_EQ(upgrader.upgrade(&failed), RESULT_OK);
        EXPECT_TRUE(failed.empty());
        EXPECT_STREQ(upgrader.getPassword(), kUpgraderPassword);
    }
    // Only the wallet itself: no temporary file is left beside it.
    EXPECT_EQ(folder.names(), std::vector<std::string>{"old.wlt"});

    Wallet wallet(13);
    ASSERT_EQ(openWalletFile(wallet, path), RESULT_OK);
    EXPECT_EQ(wallet.getDatabaseVersion(), 13u);
    // The version can be read while the wallet is still locked; the cards need the password.
    EXPECT_FALSE(wallet.isUnlocked());
    EXPECT_EQ(wallet.providePassword(L"guess"), DBW_INCORRECT_PASSWORD);
    ASSERT_EQ(wallet.providePassword(kUpgraderPassword), RESULT_OK);

    Category* web = nullptr;
    ASSERT_EQ(wallet.getCategory(ids.web, web), RESULT_OK);
    ASSERT_NE(web->getParent(), nullptr);
    EXPECT_EQ(web->getParent()->getId(), ids.personal);
    uint64_t cards = 0;
    ASSERT_EQ(wallet.getCardCount(cards), RESULT_OK);
    // Mail log-in, Holiday, Scan and Memo.
    EXPECT_EQ(cards, 4u);

    // The linked attachment is now text in the card type's first free field.
    DDCardRec mail;
    readCard(wallet, ids.personal, L"Mail log-in", mail);
    EXPECT_EQ(mail.GetFileState(DDCardRec::SLOT_ATTACHMENT), DDCardRec::FILE_NONE);
    EXPECT_EQ(recordText(mail, 0x8016), L"mail system");
    EXPECT_EQ(recordText(mail, kPasswordCardFirstFree), L"/home/ana/docs/manual.pdf");
    // The mask leaves 0x01E of 0x801E, and that number is added to the base of the label fields.
    // The label says what the text is, now that it no longer sits in the attachment field.
    EXPECT_EQ(recordText(mail, DDCardRec::LABEL_BASE + (kPasswordCardFirstFree & 0xFFF)), L"Attachment Link");
    EXPECT_EQ(mail.GetFieldType(kPasswordCardFirstFree), 2u);

    DDCardRec holiday;
    readCard(wallet, ids.web, L"Holiday", holiday);
    EXPECT_EQ(holiday.GetFileState(DDCardRec::SLOT_PICTURE), DDCardRec::FILE_EMBEDDED);
    EXPECT_EQ(recordText(holiday, DDCardRec::PICTURE_PATH), L"beach.png");
    EXPECT_EQ(embeddedFile(wallet, holiday, DDCardRec::SLOT_PICTURE), kPicture);

    // A picture card keeps a linked attachment in its notes, after what they held.
    DDCardRec scan;
    readCard(wallet, ids.web, L"Scan", scan);
    EXPECT_EQ(recordText(scan, DDCardRec::NOTES), L"first line\r\nAttachment Link: /scans/passport.jpg");
    EXPECT_EQ(scan.GetFileState(DDCardRec::SLOT_ATTACHMENT), DDCardRec::FILE_NONE);

    DDCardRec memo;
    readCard(wallet, ids.personal, L"Memo", memo);
    // The text "14" in field 0x8019 has become a number, and the old text field must be gone, or
    // the card would hold the size twice.
    EXPECT_EQ(memo.ShortFieldValue(DDCardRec::FONT_SIZE), 14);
    EXPECT_FALSE(memo.FindField(0x8019));

    wchar_t hint[32] = {};
    EXPECT_EQ(wallet.getPasswordHint(hint, 32), RESULT_OK);
    EXPECT_STREQ(hint, L"the usual");
    EXPECT_EQ(wallet.getInactivityTimeout(), 900u);
}

// The lock-out settings travel with the old file, and the upgrader has to obey them and write the
// result back. Otherwise starting a new upgrader would give three fresh guesses each time.
TEST(WalletUpgrader, WrongPasswordsTripTheLockoutAndThenNoPasswordIsTried)
{
    ScratchFolder folder;
    const std::wstring path = folder.file("locked.wlt");
    writeOlderCopy(folder.file("scratch.wlt"), path, 11, kUpgraderPassword, [](Wallet& wallet) {
        // All three settings are made in one change: lock after failures, three tries, and a
        // duration of 1800.
        ASSERT_EQ(wallettest::change(wallet,
                                     [&] {
                                         if (uint32_t code = wallet.setLockAfterFailures(true))
                                             return code;
                                         if (uint32_t code = wallet.setRetryCount(3))
                                             return code;
                                         return wallet.setLockoutDuration(1800);
                                     }),
                  RESULT_OK);
    });

    {
        WalletUpgrader upgrader(nullptr, 13);
        ASSERT_EQ(upgrader.open(path.c_str(), nullptr), RESULT_OK);
        // The third wrong guess still reports a wrong password. The lock-out shows from the next
        // call on, which is why the right password is the fourth try here.
        for (const wchar_t* guess : {L"one", L"two", L"three"})
            EXPECT_EQ(upgrader.providePassword(guess), DBW_INCORRECT_PASSWORD);
        // Even the right password is not tried any more.
        EXPECT_EQ(upgrader.providePassword(kUpgraderPassword), DBW_ERR_INCORRECTPASSWORDLOCKOUT);
        // A password that was refused must not be handed out as the wallet's password.
        EXPECT_EQ(upgrader.getPassword(), nullptr);
    }
    // The old file's own lock-out is in force: a new upgrader refuses it at once.
    WalletUpgrader again(nullptr, 13);
    EXPECT_EQ(again.open(path.c_str(), nullptr), DBW_ERR_INCORRECTPASSWORDLOCKOUT);
    EXPECT_EQ(folder.names(), std::vector<std::string>{"locked.wlt"});
    Wallet old(13);
    // With the minimum at 0 a format 13 wallet object also opens older files. The file can be
    // looked at during the lock-out, and version 11 proves that nothing was converted.
    old.setMinimumVersion(0);
    ASSERT_EQ(openWalletFile(old, path), RESULT_OK);
    EXPECT_EQ(old.getDatabaseVersion(), 11u);
}

// The refused file must keep every byte, and the folder must gain no new file, neither from the
// refused upgrade nor from opening a name that does not exist.
TEST(WalletUpgrader, ACurrentFileIsRefusedAndNothingIsCreated)
{
    ScratchFolder folder;
    const std::wstring path = folder.file("current.wlt");
    {
        Wallet wallet(13);
        ASSERT_EQ(openWalletFile(wallet, path), RESULT_OK);
        ASSERT_EQ(wallet.setPassword(kUpgraderPassword), RESULT_OK);
    }
    const std::vector<uint8_t> before = bytesOf(path);

    WalletUpgrader upgrader(nullptr, 13);
    EXPECT_EQ(upgrader.open(path.c_str(), nullptr), DBW_DATABASE_CONVERSION);
    // After a refused open the upgrader holds no file, so the upgrade has nothing to work on.
    EXPECT_EQ(upgrader.upgrade(nullptr), DBA_DATABASE_NOT_OPEN);
    EXPECT_EQ(folder.names(), std::vector<std::string>{"current.wlt"});
    EXPECT_EQ(bytesOf(path), before);

    // A missing file is not made to upgrade it.
    EXPECT_EQ(upgrader.open(folder.file("missing.wlt").c_str(), nullptr), DBA_ERR_FILE_DOES_NOT_EXIST);
    EXPECT_EQ(folder.names(), std::vector<std::string>{"current.wlt"});
}

// A null password makes writeOlderCopy write a copy without one. The upgrade must then run
// straight after open, and the result must again be a wallet without a password.
TEST(WalletUpgrader, ANoPasswordWalletUpgradesWithoutAPassword)
{
    ScratchFolder folder;
    const std::wstring path = folder.file("open.wlt");
    uint64_t category = 0;
    writeOlderCopy(folder.file("scratch.wlt"), path, 11, nullptr, [&](Wallet& wallet) {
        category = wallettest::addCategory(wallet, L"Cards");
        ASSERT_EQ(addCard(wallet, category, L"Library", 10,
                          [](DDCardRec& card) { return card.SetCharField(0x8017, L"L-2231"); }),
                  RESULT_OK);
    });

    // A folder named for the new file (the caller's backup folder) is not where it is made: only
    // beside the old file can it replace it by a rename.
    ScratchFolder elsewhere;
    {
        WalletUpgrader upgrader(nullptr, 13);
        ASSERT_EQ(upgrader.open(path.c_str(), elsewhere.widePath().c_str()), RESULT_OK);
        ASSERT_EQ(upgrader.upgrade(nullptr), RESULT_OK);
        EXPECT_EQ(upgrader.getPassword(), nullptr);
    }
    EXPECT_TRUE(elsewhere.names().empty());
    EXPECT_EQ(folder.names(), std::vector<std::string>{"open.wlt"});
    Wallet wallet(13);
    ASSERT_EQ(openWalletFile(wallet, path), RESULT_OK);
    EXPECT_EQ(wallet.getDatabaseVersion(), 13u);
    EXPECT_TRUE(wallet.isNoPasswordWallet());
    // No password was given to this wallet object, and its card can be read all the same.
    EXPECT_TRUE(wallet.isUnlocked());
    DDCardRec card;
    readCard(wallet, category, L"Library", card);
    EXPECT_EQ(recordText(card, 0x8017), L"L-2231");
}

// Both ways of handling a bad card are run on the same file. The first must leave it byte for byte
// as it was, or the second would not start from an old wallet.
TEST(WalletUpgrader, ACardThatCannotBeConvertedIsListedOrEndsTheUpgrade)
{
    ScratchFolder folder;
    const std::wstring path = folder.file("mixed.wlt");
    uint64_t category = 0;
    writeOlderCopy(folder.file("scratch.wlt"), path, 10, kUpgraderPassword, [&](Wallet& wallet) {
        category = wallettest::addCategory(wallet, L"Mixed");
        ASSERT_EQ(addCard(wallet, category, L"Good", 23), RESULT_OK);
        // The type -1 makes the card that cannot be converted. It stands between two good ones, so
        // the test also sees whether the upgrade goes on after it.
        ASSERT_EQ(addCard(wallet, category, L"No type", -1), RESULT_OK);
        ASSERT_EQ(addCard(wallet, category, L"Also good", 4), RESULT_OK);
    });
    const std::vector<uint8_t> before = bytesOf(path);

    {
        // Without a list the card's failure ends the upgrade and the old file stays as it was.
        WalletUpgrader upgrader(nullptr, 13);
        ASSERT_EQ(upgrader.open(path.c_str(), nullptr), RESULT_OK);
        ASSERT_EQ(upgrader.providePassword(kUpgraderPassword), RESULT_OK);
        // The card's own error code comes back to the caller, not a general one.
        EXPECT_EQ(upgrader.upgrade(nullptr), DDR_FIELD_NOT_FOUND);
    }
    EXPECT_EQ(bytesOf(path), before);
    EXPECT_EQ(folder.names(), std::vector<std::string>{"mixed.wlt"});

    {
        WalletUpgrader upgrader(nullptr, 13);
        ASSERT_EQ(upgrader.open(path.c_str(), nullptr), RESULT_OK);
        ASSERT_EQ(upgrader.providePassword(kUpgraderPassword), RESULT_OK);
        WalletUpgrader::CardNameList failed;
        ASSERT_EQ(upgrader.upgrade(&failed), RESULT_OK);
        // Must end the test when the list is empty, because the next line reads its first entry.
        ASSERT_EQ(failed.count(), 1u);
        EXPECT_EQ(*failed.begin(), L"No type");
    }
    Wallet wallet(13);
    ASSERT_EQ(openWalletFile(wallet, path), RESULT_OK);
    ASSERT_EQ(wallet.providePassword(kUpgraderPassword), RESULT_OK);
    DDCardRec card;
    readCard(wallet, category, L"Good", card);
    readCard(wallet, category, L"Also good", card);
    // The listed card is left out of the new file, so its name in the list is the only trace the
    // caller gets of it.
    EXPECT_EQ(wallet.getCardByName(category, L"No type", card, true), DBW_RECORD_NOT_FOUND);
}

// The upgraded file is the same wallet, by which a sync knows it: it keeps the old file's creation
// stamp, not the one the new file was made with.
TEST(WalletUpgrader, TheUpgradedFileKeepsTheOldFilesCreationStamp)
{
    ScratchFolder folder;
    const std::wstring path = folder.file("old.wlt");
    writeVersion11(folder, path, kUpgraderPassword);
    // Used on the old file and again on the upgraded one, hence the minimum version of 0. The
    // settings are read without giving the password.
    const auto stampOf = [&] {
        Wallet wallet(13);
        wallet.setMinimumVersion(0);
        EXPECT_EQ(openWalletFile(wallet, path), RESULT_OK);
        uint8_t settings[SettingsRecord::SIZE] = {};
        EXPECT_EQ(wallet.getSettings(settings, sizeof settings), RESULT_OK);
        // Takes the bytes from the creation time up to the end of the 4-byte random part as one
        // piece, so a change in either shows.
        return std::vector<uint8_t>(settings + SettingsRecord::CREATION_TIME,
                                    settings + SettingsRecord::CREATION_RANDOM + 4);
    };
    const std::vector<uint8_t> made = stampOf();
    // If the stamp were all zeros, two files without a stamp would compare equal and the test
    // would prove nothing.
    ASSERT_NE(made, std::vector<uint8_t>(made.size(), 0));
    {
        WalletUpgrader upgrader(nullptr, 13);
        ASSERT_EQ(upgrader.open(path.c_str(), nullptr), RESULT_OK);
        ASSERT_EQ(upgrader.providePassword(kUpgraderPassword), RESULT_OK);
        ASSERT_EQ(upgrader.upgrade(nullptr), RESULT_OK);
    }
    EXPECT_EQ(stampOf(), made);
}
