// Passwords of format 12 wallets: unlock against the MD5 in the settings record, a change of
// password that re-encrypts every card and embedded file, no-password mode, the hint and the
// encryption type.
#include "walletdb/tests/WalletTestSupport.h"

#include "walletcrypto/Md5.h"
#include "walletdb/DDCardRec.h"
#include "walletdb/DefaultWalletPassword.h"
#include "walletdb/ProgressReporter.h"
#include "walletdb/SettingsRecord.h"
#include "walletdb/blockfile/BlockFileLayout.h"
#include "walletdb/blockfile/DBAccess.h"
#include "walletdb/blockfile/LittleEndian.h"
#include "walletdb/blockfile/ResultCodes.h"
#include "walletdb/versions/CardData7.h"
#include "walletdb/versions/EncryptionData1.h"

#include <gtest/gtest.h>

using namespace DBWallet;
using namespace wallettest;

namespace {

// Byte i is (i * 7 + 3) mod 256, so the picture starts 3, 10, 17 and wraps at i = 37 (262 becomes
// 6). Neighbouring bytes differ and the content is the same on each run, so a misplaced or wrongly
// decrypted stretch shows up when the picture is compared.
const std::vector<uint8_t> kData7Picture = [] {
    std::vector<uint8_t> bytes(5000);
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = uint8_t(i * 7 + 3);
    return bytes;
}();

// Hands back a copy of the record. A test can edit it, or hold it against a later state, without
// touching the open wallet.
SettingsRecord storedSettingsOf(WalletDatabase& db)
{
    SettingsRecord settings;
    db.getSettings(settings.bytes, SettingsRecord::SIZE);
    return settings;
}

// A format-12 wallet with two categories and three cards, one of them with a picture.
struct Format12Wallet {
    // Uses EXPECT_ because the ASSERT_ macros return a void expression, which a constructor cannot
    // do. No password is set here, so the cards go in under the empty password a new wallet starts
    // with, and tests that need another one call setPassword themselves.
    explicit Format12Wallet(const char* name) : file(name)
    {
        uint32_t code = 0;
        db = openWallet(file, code, 12);
        EXPECT_EQ(code, 0u);
        bank = addCategory(*db, L"Bank");
        web = addCategory(*db, L"Web");
        EXPECT_EQ(addCard(*db, bank, L"Visa", L"4111 1111 1111 1111"), 0u);
        EXPECT_EQ(addCard(*db, bank, L"Savings", L"PIN 2468", &kData7Picture), 0u);
        EXPECT_EQ(addCard(*db, web, L"Mail", L"hunter2"), 0u);
    }
    // The wallet must be unlocked before this call. It reads each card through the current key and
    // compares the plain text, so it tells a correct re-encryption from one that merely changed
    // the bytes. Cards a test adds itself are not looked at.
    void expectCardsReadable()
    {
        uint32_t code = 0;
        EXPECT_EQ(cardSecret(*db, bank, L"Visa", code), L"4111 1111 1111 1111");
        EXPECT_EQ(code, 0u);
        EXPECT_EQ(cardSecret(*db, bank, L"Savings", code), L"PIN 2468");
        EXPECT_EQ(cardSecret(*db, web, L"Mail", code), L"hunter2");
        EXPECT_EQ(cardPicture(*db, bank, L"Savings", code), kData7Picture);
        EXPECT_EQ(code, 0u);
    }
    // Drops the old database before opening the file again, so what follows rests on what was
    // stored and not on state in memory. The unlocked state is lost too: unless the wallet is in
    // no-password mode, providePassword has to come next. The ASSERT_ ends this method, not the
    // test that called it.
    void reopen()
    {
        db.reset();
        uint32_t code = 0;
        db = openWallet(file, code);
        ASSERT_EQ(code, 0u);
    }

    // Declared before db, so it is built first and destroyed last: the database is gone before the
    // scratch file is.
    ScratchFile file;
    Database db;
    uint64_t bank = 0;
    uint64_t web = 0;
};

} // namespace

TEST(EncryptionData7, NewWalletIsUnlockedWithTheEmptyPasswordItsHashAndTheTime)
{
    ScratchFile file("ed7-new");
    uint32_t code = 0;
    Database db = openWallet(file, code, 12);
    ASSERT_EQ(code, 0u);
    EXPECT_TRUE(db->isUnlocked());
    const SettingsRecord settings = storedSettingsOf(*db);
    EXPECT_TRUE(settings.hasFlag(SettingsRecord::FLAG_PASSWORD_HASH));
    uint8_t emptyHash[16];
    md5OfBuffer(emptyHash, "", 0);
    EXPECT_EQ(0, memcmp(settings.bytes + 36, emptyHash, 16));
    // Compared as doubles because the difference of two unsigned times would wrap if the stored
    // one were the later. Five seconds leave room for a slow run.
    EXPECT_NEAR(double(settings.get32(SettingsRecord::PASSWORD_SET_TIME)), double(time(nullptr)), 5.0);
    EXPECT_EQ(db->getEncryptionKeyType(), 1u);

    db.reset();
    db = openWallet(file, code);
    ASSERT_EQ(code, 0u);
    // The empty password is still a password: a reopened wallet stays locked until it is given.
    // That is what sets this state apart from no-password mode, where reopening unlocks by itself.
    EXPECT_FALSE(db->isUnlocked());
    EXPECT_EQ(db->providePassword(L"x"), DBW_INCORRECT_PASSWORD);
    EXPECT_EQ(db->providePassword(L""), 0u);
}

TEST(EncryptionData7, PasswordLocksTheReopenedWalletAndOnlyTheRightOneOpensIt)
{
    Format12Wallet wallet("ed7-password");
    ASSERT_EQ(wallet.db->setPassword(L"s3cret"), 0u);
    wallet.reopen();
    EXPECT_EQ(wallet.db->getDatabaseVersion(), 12u);
    EXPECT_FALSE(wallet.db->isUnlocked());
    uint32_t code = 0;
    // The returned text is ignored; what counts is that reading a secret from a locked wallet
    // reports the missing password through code.
    cardSecret(*wallet.db, wallet.bank, L"Visa", code);
    EXPECT_EQ(code, DBW_PASSWORD_NOT_GIVEN);

    // Taken before the failed attempts, so the comparison below shows that a wrong password writes
    // nothing to the file.
    const std::vector<uint8_t> before = fileBytes(wallet.file);
    EXPECT_EQ(wallet.db->providePassword(L"S3cret"), DBW_INCORRECT_PASSWORD);
    // The empty password was the valid one until setPassword ran, so this also shows that the
    // earlier password no longer opens the wallet.
    EXPECT_EQ(wallet.db->providePassword(L""), DBW_INCORRECT_PASSWORD);
    EXPECT_FALSE(wallet.db->isUnlocked());
    EXPECT_EQ(fileBytes(wallet.file), before);

    ASSERT_EQ(wallet.db->providePassword(L"s3cret"), 0u);
    EXPECT_STREQ(wallet.db->getPassword(), L"s3cret");
    wallet.expectCardsReadable();
}

TEST(EncryptionData7, ChangePasswordReencryptsEveryCardAndEmbeddedFile)
{
    Format12Wallet wallet("ed7-change");
    ASSERT_EQ(wallet.db->setPassword(L"first"), 0u);
    const std::vector<uint16_t> underFirst = cardTableWords(*wallet.db);
    ByteBuffer pictureUnderFirst;
    DDCardRec savings;
    ASSERT_EQ(wallet.db->getCardViewByName(L"Savings", wallet.bank, savings), 0u);
    // The section id is read once and used for both reads, so the test also requires that
    // re-encryption puts the picture back into the same section.
    const uint16_t section = savings.GetEmbeddedFileId(DDCardRec::SLOT_PICTURE);
    ASSERT_EQ(wallet.db->readFile(section, pictureUnderFirst), 0u);

    ASSERT_EQ(wallet.db->setPassword(L"second"), 0u);
    EXPECT_NE(cardTableWords(*wallet.db), underFirst);
    ByteBuffer pictureUnderSecond;
    ASSERT_EQ(wallet.db->readFile(section, pictureUnderSecond), 0u);
    // readFile gives the stored bytes, still encrypted. The picture itself has not changed, so a
    // difference here can come only from the encryption, and expectCardsReadable then proves that
    // the new bytes decrypt to the old content.
    EXPECT_FALSE(pictureUnderSecond == pictureUnderFirst);
    wallet.expectCardsReadable();

    wallet.reopen();
    EXPECT_EQ(wallet.db->providePassword(L"first"), DBW_INCORRECT_PASSWORD);
    ASSERT_EQ(wallet.db->providePassword(L"second"), 0u);
    wallet.expectCardsReadable();
}

TEST(EncryptionData7, ChangeOfPasswordWhileLockedIsRefused)
{
    Format12Wallet wallet("ed7-locked");
    ASSERT_EQ(wallet.db->setPassword(L"pw"), 0u);
    ASSERT_EQ(wallet.db->lock(), 0u);
    const std::vector<uint8_t> before = fileBytes(wallet.file);
    // The old key is needed to decrypt the cards before they can go under a new one, so each of
    // the three calls must stop before its first write. The forced flag in the last one does not
    // get round the lock.
    EXPECT_EQ(wallet.db->setPassword(L"other"), DBW_PASSWORD_NOT_GIVEN);
    EXPECT_EQ(wallet.db->setNoPassword(), DBW_PASSWORD_NOT_GIVEN);
    EXPECT_EQ(wallet.db->setEncryptionType(4, true, nullptr, true, true), DBW_PASSWORD_NOT_GIVEN);
    EXPECT_EQ(fileBytes(wallet.file), before);
}

// A card whose protected part does not decrypt under the wallet's key.
static uint32_t addForeignCard(WalletDatabase& db, uint64_t categoryId, const wchar_t* name)
{
    // The card is encrypted with the foreign key before addCard gets it, so the wallet stores a
    // protected part that its own key cannot open. An encryption error leaves the lambda before
    // anything is added and becomes the result of the call.
    return change(db, [&]() -> uint32_t {
        CryptorEx foreign;
        foreign.setPassword(L"someone else");
        DDCardRec card;
        EXPECT_EQ(card.CreateCard(name, categoryId, 0, ~uint64_t(0)), 0u);
        EXPECT_EQ(card.SetCharField(DDCardRec::NOTES, L"not ours"), 0u);
        if (uint32_t code = card.EncryptCard(foreign))
            return code;
        return db.addCard(card, true);
    });
}

TEST(EncryptionData7, ReencryptionWithACardThatDoesNotDecryptLeavesTheWholeTableAsItWas)
{
    Format12Wallet wallet("ed7-broken");
    ASSERT_EQ(wallet.db->setPassword(L"pw"), 0u);
    // The foreign card goes into Web beside Mail under a name of its own, so expectCardsReadable
    // can still be used on the three original cards.
    ASSERT_EQ(addForeignCard(*wallet.db, wallet.web, L"Foreign"), 0u);
    const std::vector<uint16_t> before = cardTableWords(*wallet.db);
    const std::vector<uint8_t> fileBefore = fileBytes(wallet.file);

    // Without a reporter the first failure ends the walk.
    EXPECT_EQ(wallet.db->setPassword(L"new"), DCR_CANT_DECRYPT);
    EXPECT_EQ(cardTableWords(*wallet.db), before);
    EXPECT_EQ(fileBytes(wallet.file), fileBefore);
    // The password in memory must stay the old one as well. If it had already moved to the new
    // one, the untouched cards would no longer decrypt in this session, although the file is
    // intact.
    EXPECT_STREQ(wallet.db->getPassword(), L"pw");
    wallet.expectCardsReadable();

    // With one, every failure is counted, the first 25 kept, and still nothing changes.
    for (int i = 0; i < 29; ++i)
        ASSERT_EQ(addForeignCard(*wallet.db, wallet.web, (L"Foreign " + std::to_wstring(i)).c_str()), 0u);
    const std::vector<uint16_t> withThirty = cardTableWords(*wallet.db);
    const std::vector<uint8_t> fileWithThirty = fileBytes(wallet.file);
    // reencryptCards is called directly because setPassword takes no reporter. The key in use
    // comes from the open wallet, and newKey exists just for this attempt.
    CryptorEx newKey;
    newKey.setPassword(L"new");
    ProgressReporter progress;
    EXPECT_EQ(wallet.db->reencryptCards(*wallet.db->getCryptor(), newKey, &progress, true, true), DCR_CANT_DECRYPT);
    // One foreign card from the first part and 29 from the loop make 30 failures. The list of
    // details stops at its limit while the count goes on, so the two numbers differ on purpose.
    EXPECT_EQ(progress.failureCount(), 30u);
    EXPECT_EQ(progress.failures().size(), ProgressReporter::MAX_FAILURES_KEPT);
    // The three are Visa, Savings and Mail, which do decrypt. They count as done although the call
    // fails as a whole and their new form is thrown away.
    EXPECT_EQ(progress.cardsDone(), 3u);
    EXPECT_EQ(cardTableWords(*wallet.db), withThirty);
    EXPECT_EQ(fileBytes(wallet.file), fileWithThirty);
    wallet.expectCardsReadable();
}

TEST(EncryptionData7, NoPasswordWalletOpensWithoutAskingAndAPasswordEndsTheMode)
{
    Format12Wallet wallet("ed7-nopassword");
    ASSERT_EQ(wallet.db->setPassword(L"pw"), 0u);
    ASSERT_EQ(wallet.db->setPasswordHint(L"the usual"), 0u);
    ASSERT_EQ(wallet.db->setNoPassword(), 0u);
    EXPECT_TRUE(storedSettingsOf(*wallet.db).hasFlag(SettingsRecord::FLAG_NO_PASSWORD));
    // Starts as "x" so that the empty string found afterwards must have been written by
    // getPasswordHint. It also shows that setNoPassword removes the hint stored just before.
    wchar_t hint[32] = L"x";
    EXPECT_EQ(wallet.db->getPasswordHint(hint, 32), 0u);
    EXPECT_STREQ(hint, L"");

    wallet.reopen();
    EXPECT_TRUE(wallet.db->isNoPasswordWallet());
    EXPECT_TRUE(wallet.db->isUnlocked());
    // A no-password wallet is still encrypted, under the built-in default password. Opening it
    // supplies that password, which is why the cards are readable with no call to providePassword.
    EXPECT_STREQ(wallet.db->getPassword(), defaultWalletPassword());
    wallet.expectCardsReadable();

    // No providePassword is needed first, since the reopened wallet is already unlocked.
    // setPassword has to clear the no-password flag along with re-encrypting, otherwise the next
    // open would try the default password on cards that are under "back".
    ASSERT_EQ(wallet.db->setPassword(L"back"), 0u);
    EXPECT_FALSE(wallet.db->isNoPasswordWallet());
    wallet.reopen();
    EXPECT_FALSE(wallet.db->isUnlocked());
    ASSERT_EQ(wallet.db->providePassword(L"back"), 0u);
    wallet.expectCardsReadable();
}

TEST(EncryptionData7, EncryptionTypeChangesOnlyWhenItDiffersOrIsForced)
{
    Format12Wallet wallet("ed7-type");
    const std::vector<uint8_t> before = fileBytes(wallet.file);
    // A new wallet already uses type 5, so without force this is a success that does no work and
    // leaves the file byte for byte the same.
    EXPECT_EQ(wallet.db->setEncryptionType(5, false, nullptr, true, true), 0u);
    EXPECT_EQ(fileBytes(wallet.file), before);

    // Type 4 (RC4 with the 32-byte key) and back, each re-encrypting every card.
    ASSERT_EQ(wallet.db->setEncryptionType(4, false, nullptr, true, true), 0u);
    EXPECT_EQ(storedSettingsOf(*wallet.db).get16(SettingsRecord::SECOND_ENCRYPTION_TYPE), 4u);
    EXPECT_EQ(wallet.db->getCryptor()->getEncryptionType(), 4u);
    wallet.expectCardsReadable();
    wallet.reopen();
    // The password is unchanged by a change of type, so the empty one still opens the wallet. The
    // type then has to come from the stored record, because the database that made the change is
    // gone.
    ASSERT_EQ(wallet.db->providePassword(L""), 0u);
    EXPECT_EQ(wallet.db->getCryptor()->getEncryptionType(), 4u);
    wallet.expectCardsReadable();

    const std::vector<uint8_t> underType4 = fileBytes(wallet.file);
    ASSERT_EQ(wallet.db->setEncryptionType(4, true, nullptr, true, true), 0u);
    // With force set, the same type and the same password still lead to a rewrite, seen as
    // different bytes in the file.
    EXPECT_NE(fileBytes(wallet.file), underType4);
    ASSERT_EQ(wallet.db->setEncryptionType(5, false, nullptr, true, true), 0u);
    wallet.expectCardsReadable();

    // Type 5 is the highest accepted, so 6 is turned down as a target.
    EXPECT_EQ(wallet.db->setEncryptionType(6, false, nullptr, true, true), DBW_ENCRYPTION_TOO_GOOD);
}

// The stored type of the cards is one this program does not know: the change is refused, never
// made as if the cards were under type 0.
TEST(EncryptionData7, AChangeOfTypeOverAStoredTypeWeDoNotKnowIsRefused)
{
    Format12Wallet wallet("ed7-unknown-type");
    SettingsRecord settings = storedSettingsOf(*wallet.db);
    settings.setFlag(SettingsRecord::FLAG_SECOND_ENCRYPTION_TYPE, true);
    // Only the record is altered: the cards are still under type 5 and the wallet stays open and
    // unlocked. The requested type 4 is a known one, so the refusal below can come only from the
    // stored 6.
    settings.set16(SettingsRecord::SECOND_ENCRYPTION_TYPE, 6);
    ASSERT_EQ(change(*wallet.db, [&] { return wallet.db->setSettings(settings.bytes, SettingsRecord::SIZE); }), 0u);
    const std::vector<uint8_t> before = fileBytes(wallet.file);
    EXPECT_EQ(wallet.db->setEncryptionType(4, true, nullptr, true, true), DBW_ENCRYPTION_TOO_GOOD);
    EXPECT_EQ(fileBytes(wallet.file), before);
    EXPECT_EQ(storedSettingsOf(*wallet.db).get16(SettingsRecord::SECOND_ENCRYPTION_TYPE), 6u);
}

TEST(EncryptionData7, TheTypeInUseIsTheOneTheFlagNamesAndATypeAboveFiveRefusesTheOpen)
{
    struct Case {
        bool secondTypeFlag;
        uint16_t type80;
        uint16_t type82;
        uint32_t openResult;
        uint32_t cryptorType;
    };
    // With the flag clear the word at 80 decides, with it set the word at 82. So {true, 9, 5}
    // opens as type 5 although 9 is unknown, while {true, 5, 6} is refused although 80 holds a
    // good value. The last column has no meaning where the open is refused.
    const Case cases[] = {
        {false, 5, 3, 0, 5},
        {false, 5, 6, 0, 5}, // the word at 82 is not in use
        {true, 9, 5, 0, 5},  // nor is the word at 80
        {false, 6, 5, DBW_ENCRYPTION_TOO_GOOD, 0},
        {true, 5, 6, DBW_ENCRYPTION_TOO_GOOD, 0},
    };
    for (const Case& c : cases) {
        ScratchFile file("ed7-flagtype");
        uint32_t code = 0;
        // The returned database is not kept, so it is destroyed at the end of this statement and
        // the file is closed before patchSettings changes it.
        openWallet(file, code, 12);
        ASSERT_EQ(code, 0u);
        ASSERT_EQ(patchSettings(file.widePath(),
                                [&](uint8_t* bytes) {
                                    // The raw bytes are copied into a SettingsRecord and back so
                                    // that its setters place the flag and both words, instead of
                                    // offsets written out here.
                                    SettingsRecord settings;
                                    memcpy(settings.bytes, bytes, SettingsRecord::SIZE);
                                    settings.setFlag(SettingsRecord::FLAG_SECOND_ENCRYPTION_TYPE, c.secondTypeFlag);
                                    settings.set16(SettingsRecord::ENCRYPTION_TYPE, c.type80);
                                    settings.set16(SettingsRecord::SECOND_ENCRYPTION_TYPE, c.type82);
                                    memcpy(bytes, settings.bytes, SettingsRecord::SIZE);
                                }),
                  0u);
        Database db = openWallet(file, code);
        EXPECT_EQ(code, c.openResult) << c.type80 << " " << c.type82;
        // A refused open gives no database, so there is nothing to unlock or to ask for its type.
        if (db) {
            ASSERT_EQ(db->providePassword(L""), 0u);
            EXPECT_EQ(db->getCryptor()->getEncryptionType(), c.cryptorType);
        }
    }
}

TEST(EncryptionData7, HintIsCutTo31UnitsAndReadBack)
{
    Format12Wallet wallet("ed7-hint");
    const std::wstring forty = L"0123456789abcdefghijklmnopqrstuvwxyzABCD";
    ASSERT_EQ(wallet.db->setPasswordHint(forty.c_str()), 0u);
    wchar_t hint[64] = {};
    ASSERT_EQ(wallet.db->getPasswordHint(hint, 64), 0u);
    EXPECT_EQ(std::wstring(hint), forty.substr(0, 31));
    const SettingsRecord settings = storedSettingsOf(*wallet.db);
    // Units are 16 bits wide, so unit 30 lies at byte 60. In the test string that is 'u' (ten
    // digits, then the 21st letter), the last one kept. Unit 31 at byte 62 must stay zero as the
    // terminator, which is why 31 units fit and not 32.
    EXPECT_EQ(settings.get16(SettingsRecord::PASSWORD_HINT + 60), u'u');
    EXPECT_EQ(settings.get16(SettingsRecord::PASSWORD_HINT + 62), 0u);

    // A pair that no longer fits whole is left out, never split.
    const std::wstring withEmoji = std::wstring(30, L'a') + L"\U0001F600";
    // Thirty letters and a surrogate pair need 32 units, one more than fits. Keeping the first
    // half would fill unit 30 with a lone surrogate, so the stored hint ends after the letters.
    ASSERT_EQ(wallet.db->setPasswordHint(withEmoji.c_str()), 0u);
    ASSERT_EQ(wallet.db->getPasswordHint(hint, 64), 0u);
    EXPECT_EQ(std::wstring(hint), std::wstring(30, L'a'));
    // A small buffer gets what fits.
    wchar_t small[4] = {};
    // The size counts the terminator: four characters of buffer hold three of the hint. A short
    // buffer is a success, not an error.
    ASSERT_EQ(wallet.db->getPasswordHint(small, 4), 0u);
    EXPECT_STREQ(small, L"aaa");
    // A null hint clears the stored one.
    ASSERT_EQ(wallet.db->setPasswordHint(nullptr), 0u);
    ASSERT_EQ(wallet.db->getPasswordHint(hint, 64), 0u);
    EXPECT_STREQ(hint, L"");
}

// Records whose flag 0x0001 is clear keep the password as text of 32-bit characters from offset
// 36, ending inside the record.
TEST(EncryptionData7, PasswordStoredAsTextIsComparedWithinTheRecordUpToItsTerminator)
{
    // Builds a record with the hash flag clear, which selects the text form. Character i goes to
    // 36 + 4 * i, and the terminator is not written: it is the zero left in a new record.
    auto record = [](const std::u32string& stored) {
        SettingsRecord settings;
        settings.set16(SettingsRecord::LENGTH, 168);
        settings.set16(SettingsRecord::VERSION, 12);
        for (size_t i = 0; i < stored.size(); ++i)
            settings.set32(uint32_t(36 + 4 * i), stored[i]);
        return settings;
    };
    struct Case {
        std::u32string stored;
        const wchar_t* password;
        bool matches;
    };
    // 33 characters and the terminator fill the record up to its end at 168.
    const std::u32string longest(32, U'x');
    const std::wstring longestPassword(32, L'x');
    // Character 32 lands at 36 + 128 = 164 and fills bytes 164 to 167, the last four inside a
    // length of 168. One character fewer leaves exactly that place for the terminator, so 32 is
    // the longest password that can match.
    const std::u32string unterminated(33, U'y');
    const std::wstring unterminatedPassword(33, L'y');
    // The pairs "abcd" and "ab" against "abc" catch a comparison that stops at the end of the
    // shorter string. The pointers taken with c_str() refer to the strings above, which have to
    // outlive this table.
    const Case cases[] = {
        {U"abc", L"abc", true},
        {U"abc", L"abcd", false},
        {U"abc", L"ab", false},
        {U"", L"", true},
        {U"", L"a", false},
        {U"p\u00e4ss", L"p\u00e4ss", true},
        {longest, longestPassword.c_str(), true},
        // No terminator before the record ends: the zeros beyond it do not count.
        {unterminated, unterminatedPassword.c_str(), false},
    };
    ScratchFile file("ed7-plaintext");
    uint32_t code = 0;
    Database db = openWallet(file, code, 12);
    ASSERT_EQ(code, 0u);
    // Built directly on the open database so that checkPassword can be given records made by hand.
    // The wallet's own stored record plays no part in the comparison.
    EncryptionData7 encryption(*db, *db->getBlockFile());
    for (const Case& c : cases)
        EXPECT_EQ(encryption.checkPassword(c.password, record(c.stored)), c.matches) << c.password;
}

TEST(EncryptionData1, OldFormatsCheckOnlyTheFirst55BytesOfThePassword)
{
    ScratchFile file("ed1-capped");
    uint32_t code = 0;
    Database db = openWallet(file, code, 12);
    ASSERT_EQ(code, 0u);
    EncryptionData1 old(*db, *db->getBlockFile());
    EncryptionData7 current(*db, *db->getBlockFile());
    SettingsRecord settings;
    settings.set16(SettingsRecord::VERSION, 5);
    // At two bytes a character this is 60 bytes. The first 55 cover 27 characters and half of the
    // 28th, so changing characters 29 and 30 to 'q' goes unnoticed, while a password of 27
    // characters is only 54 bytes long and fails.
    const std::wstring password(30, L'p');
    ASSERT_EQ(old.storePasswordHash(password.c_str(), settings), 0u);
    EXPECT_TRUE(old.checkPassword((std::wstring(28, L'p') + L"qq").c_str(), settings));
    EXPECT_FALSE(old.checkPassword(std::wstring(27, L'p').c_str(), settings));
    // The format 12 check hashes the whole password, all 60 bytes here, so it does not accept a
    // hash made from the first 55.
    EXPECT_FALSE(current.checkPassword(password.c_str(), settings));
    EXPECT_FALSE(old.isNoPassword());
    // Starts at 7 so that the zero below is known to be written by the call. Old formats answer a
    // request for the time with success and zero, but refuse to set one.
    uint32_t seconds = 7;
    EXPECT_EQ(old.getPasswordTime(seconds), 0u);
    EXPECT_EQ(seconds, 0u);
    EXPECT_EQ(old.setPasswordTime(1), DBW_FUNCTION_NOT_SUPPORTED);
    // Versions 0 to 2 carry no encryption type to check.
    settings.set16(SettingsRecord::ENCRYPTION_TYPE, 9);
    // The same unknown type 9 passes under version 2, where the word is not looked at, and is
    // refused from version 3 on.
    settings.set16(SettingsRecord::VERSION, 2);
    EXPECT_EQ(old.applySettings(settings), 0u);
    settings.set16(SettingsRecord::VERSION, 3);
    EXPECT_EQ(old.applySettings(settings), DBW_ENCRYPTION_TOO_GOOD);
}

TEST(EncryptionData7, KeyRecordOperationsAreFormat13s)
{
    ScratchFile file("ed7-format13ops");
    uint32_t code = 0;
    Database db = openWallet(file, code, 12);
    ASSERT_EQ(code, 0u);
    const uint16_t* words = nullptr;
    uint32_t count = 0;
    uint64_t id = 0;
    const uint8_t key[32] = {};
    EXPECT_EQ(db->getKeyRing(words, count), DBW_FUNCTION_NOT_SUPPORTED);
    EXPECT_EQ(db->replaceKeyRing(words, count), DBW_FUNCTION_NOT_SUPPORTED);
    EXPECT_EQ(db->mergeKeyRing(words, count), DBW_FUNCTION_NOT_SUPPORTED);
    EXPECT_EQ(db->getKeyId(id), DBW_FUNCTION_NOT_SUPPORTED);
    EXPECT_EQ(db->getPasswordKeyId(id), DBW_FUNCTION_NOT_SUPPORTED);
    EXPECT_EQ(db->reencrypt(1, key, nullptr), DBW_FUNCTION_NOT_SUPPORTED);

    uint32_t keyType = 0, iterations = 9;
    // The outputs start with values they must not keep: nine iterations and four bytes each in
    // salt and iv. Format 12 has none of these, so the export has to reset them and not merely
    // leave them alone.
    ByteBuffer salt(4), iv(4), verifier;
    ASSERT_EQ(db->exportKeyRecords(keyType, iterations, salt, iv, verifier), 0u);
    EXPECT_EQ(keyType, 1u);
    EXPECT_EQ(iterations, 0u);
    EXPECT_TRUE(salt.empty());
    EXPECT_TRUE(iv.empty());
    // In this format the verifier is the 16-byte MD5 of the password. That is why it can be passed
    // straight to matchesPasswordHash and must equal the hash in the key identity.
    ASSERT_EQ(verifier.size(), 16u);
    bool matches = false;
    ASSERT_EQ(db->matchesPasswordHash(verifier.data(), matches), 0u);
    EXPECT_TRUE(matches);
    WalletDatabase::KeyIdentity identity;
    ASSERT_EQ(db->getKeyInfo(identity), 0u);
    EXPECT_EQ(0, memcmp(identity.passwordHash, verifier.data(), 16));
}

TEST(EncryptionData7, ReencryptionTakesASharedFileOnceAndDropsAFileThatIsGone)
{
    Format12Wallet wallet("ed7-files");
    // A second card with the same picture shares its section.
    ASSERT_EQ(addCard(*wallet.db, wallet.web, L"Twin", L"twin", &kData7Picture), 0u);
    DDCardRec savings, twin;
    ASSERT_EQ(wallet.db->getCardViewByName(L"Savings", wallet.bank, savings), 0u);
    ASSERT_EQ(wallet.db->getCardViewByName(L"Twin", wallet.web, twin), 0u);
    // Both cards must name one section, or the test would not cover sharing. Re-encrypting that
    // section once per card would treat bytes already under the new key as if they were under the
    // old one and spoil the picture for both.
    const uint16_t shared = savings.GetEmbeddedFileId(DDCardRec::SLOT_PICTURE);
    ASSERT_EQ(twin.GetEmbeddedFileId(DDCardRec::SLOT_PICTURE), shared);

    // A third card whose picture section has gone from the file.
    const std::vector<uint8_t> lost(900, 0x42);
    ASSERT_EQ(addCard(*wallet.db, wallet.web, L"Lost", L"lost", &lost), 0u);
    DDCardRec lostCard;
    ASSERT_EQ(wallet.db->getCardViewByName(L"Lost", wallet.web, lostCard), 0u);
    const uint16_t gone = lostCard.GetEmbeddedFileId(DDCardRec::SLOT_PICTURE);
    // Makes sure the deletion below hits the section of the Lost card and not the one that Savings
    // and Twin depend on.
    ASSERT_NE(gone, shared);
    // Deletes the section behind the card's back, so the card still holds an id that leads
    // nowhere.
    ASSERT_EQ(change(*wallet.db, [&] { return wallet.db->getBlockFile()->deleteSection(gone); }), 0u);

    ASSERT_EQ(wallet.db->setPassword(L"new"), 0u);
    wallet.expectCardsReadable();
    uint32_t code = 0;
    EXPECT_EQ(cardPicture(*wallet.db, wallet.web, L"Twin", code), kData7Picture);
    EXPECT_EQ(code, 0u);
    // Fetched again because the copy read earlier still carries the old id. The change of password
    // succeeds in spite of the lost file: the slot is emptied and the rest of the card is kept.
    ASSERT_EQ(wallet.db->getCardViewByName(L"Lost", wallet.web, lostCard), 0u);
    EXPECT_EQ(lostCard.GetFileState(DDCardRec::SLOT_PICTURE), DDCardRec::FILE_NONE);
    EXPECT_EQ(cardSecret(*wallet.db, wallet.web, L"Lost", code), L"lost");
}

namespace {

// Rewrites the card section as an older writer left it: plain words, flag 0x0080 clear.
void storeCardSectionPlain(WalletDatabase& db)
{
    DBAccess& file = *db.getBlockFile();
    // The blocks and the flag that describes them change in one transaction, so the file does not
    // end up with plain words that are still marked as complemented.
    ASSERT_EQ(db.beginTransaction(true), 0u);
    SettingsRecord settings;
    ASSERT_EQ(settings.read(file, SettingsRecord::sizeForVersion(12)), 0u);
    const uint16_t section = settings.get16(SettingsRecord::CARD_SECTION);
    uint8_t entry[BlockFileLayout::ENTRY_SIZE];
    ASSERT_EQ(file.getSectionEntry(section, entry), 0u);
    // The number of blocks comes from the section's entry, so a card table of any length is
    // converted in full.
    for (uint32_t b = 0; b < getLE16(entry + BlockFileLayout::ENTRY_BLOCK_COUNT); ++b) {
        BlockHolder block(file);
        ASSERT_EQ(block.get(section, b), 0u);
        // write() is called before the bytes are altered, and the loop then changes them in the
        // held block. Keep this order.
        ASSERT_EQ(block.write(), 0u);
        // Complementing twice gives the original back (0x3C to 0xC3 to 0x3C), so inverting the
        // stored bytes yields the plain ones. The whole block is inverted, used or not.
        for (uint32_t i = 0; i < BlockFileLayout::BLOCK_SIZE; ++i)
            block.data()[i] = uint8_t(~block.data()[i]);
    }
    settings.setFlag(SettingsRecord::FLAG_CARDS_COMPLEMENTED, false);
    ASSERT_EQ(settings.write(file, SettingsRecord::sizeForVersion(12)), 0u);
    ASSERT_EQ(db.endTransaction(0), 0u);
}

} // namespace

TEST(EncryptionData7, ReencryptionOfACardSectionStoredPlainKeepsTheFlagItsSaveSets)
{
    // Two operations that re-encrypt the cards, each with the password that opens the wallet
    // afterwards. The change of type leaves the password empty.
    const struct {
        const char* what;
        std::function<uint32_t(WalletDatabase&)> change;
        const wchar_t* password;
    } cases[] = {
        {"password", [](WalletDatabase& db) { return db.setPassword(L"second"); }, L"second"},
        {"encryption type", [](WalletDatabase& db) { return db.setEncryptionType(4, false, nullptr, true, true); },
         L""},
    };
    for (const auto& c : cases) {
        Format12Wallet wallet("ed7-plain-cards");
        storeCardSectionPlain(*wallet.db);
        // The blocks were altered beneath the open database, so it is opened afresh to read the
        // cards by the cleared flag. The check that follows proves the plain form is readable
        // before the change is tried.
        wallet.reopen();
        ASSERT_EQ(wallet.db->providePassword(L""), 0u) << c.what;
        wallet.expectCardsReadable();

        ASSERT_EQ(c.change(*wallet.db), 0u) << c.what;
        wallet.reopen();
        ASSERT_EQ(wallet.db->providePassword(c.password), 0u) << c.what;
        // Saving the cards stores them complemented and sets the flag. The same operation also
        // updates the settings, and writing back a copy taken before the save would clear the flag
        // again, so that the next open would take complemented words for plain ones.
        EXPECT_TRUE(storedSettingsOf(*wallet.db).hasFlag(SettingsRecord::FLAG_CARDS_COMPLEMENTED)) << c.what;
        wallet.expectCardsReadable();
    }
}
