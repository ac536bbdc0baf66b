/*
 * Tests how a wallet's password is set, provided, counted and removed. Most tests write a file
 * with a password, close it and open it again, which leaves it locked until providePassword
 * succeeds. The wallet object counts the wrong tries, and its security settings decide whether
 * that count reaches a limit. Changes of password are tested for what they refuse and for leaving
 * the old password in force when they fail. The last test builds a damaged file through the engine
 * and changes the current database version, a static setting, for as long as it runs.
 */
#include "WalletFileTestSupport.h"

#include "base/QtStrings.h"
#include "walletdb/DDCardRec.h"
#include "walletdb/Wallet.h"
#include "walletdb/blockfile/ResultCodes.h"
#include "walletmodel/WalletDatabaseFile.h"
#include "walletmodel/WalletSecurity.h"

#include <QDateTime>
#include <gtest/gtest.h>

namespace {

// A wallet file with a password, closed again.
QString walletWithPassword(const WalletFolder& folder, const QString& password, const QString& name = "locked.wlt")
{
    // The checks here are EXPECT because an ASSERT can't be used in a function that returns a
    // value. The local wallet closes the file when it goes out of scope.
    const QString path = folder.file(name);
    WalletDatabaseFile wallet;
    EXPECT_TRUE(wallet.open(path, QString()));
    WalletError error;
    EXPECT_TRUE(wallet.setPassword(password, &error)) << error.localizedDescription().toStdString();
    return path;
}

} // namespace

TEST(WalletDatabaseFilePasswords, WrongPasswordsAreSilentAndCountTowardTheLockOut)
{
    WalletFolder folder;
    const QString path = walletWithPassword(folder, "correct horse");
    WalletDatabaseFile wallet;
    RecordingErrorDelegate delegate;
    wallet.setErrorDelegate(&delegate);
    ASSERT_TRUE(wallet.open(path, QString()));
    EXPECT_FALSE(wallet.isNoPasswordWallet());

    WalletSecurity* security = wallet.security();
    ASSERT_NE(security, nullptr);
    // The limit needs both settings: the rule switched on and a number of tries.
    security->setLockWallet(true);
    security->setRetryCount(3);
    for (int attempt = 1; attempt <= 3; ++attempt) {
        // Asked before each try: ahead of the third the count is 2, still under the limit of 3,
        // and the third try brings it there.
        EXPECT_FALSE(wallet.maxKeyFailures());
        EXPECT_FALSE(wallet.providePassword("wrong"));
        EXPECT_EQ(wallet.keyFailureCount(), attempt);
    }
    EXPECT_TRUE(wallet.maxKeyFailures()) << "three wrong passwords reach the limit";
    EXPECT_TRUE(delegate.reports.empty()) << "a wrong password is not reported";

    // Reaching the limit does not make providePassword refuse. maxKeyFailures only tells the
    // caller, and the right password still unlocks and sets the count back to 0.
    EXPECT_TRUE(wallet.providePassword("correct horse"));
    EXPECT_EQ(wallet.keyFailureCount(), 0);
    EXPECT_FALSE(wallet.maxKeyFailures());

    security->setLockWallet(false);
    EXPECT_FALSE(wallet.providePassword("wrong"));
    EXPECT_FALSE(wallet.maxKeyFailures()) << "without the lock-out rule nothing trips";
}

TEST(WalletDatabaseFilePasswords, APasswordSetAsBytesOpensWithItsTypedForm)
{
    WalletFolder folder;
    // "Café" as one character per UTF-8 byte, the way the C library's conversion once read it.
    const QString typed = QString::fromUtf8("Caf\xC3\xA9");
    // The two forms are different strings: the typed one has four characters, while this one has
    // five, with U+00C3 and U+00A9 in place of the é.
    const QString byteForm = QString::fromLatin1("Caf\xC3\xA9");
    const QString path = walletWithPassword(folder, byteForm);
    WalletDatabaseFile wallet;
    ASSERT_TRUE(wallet.open(path, QString()));
    EXPECT_TRUE(wallet.providePassword(typed));
    // The stored password is not the string that was typed, yet the attempt must not leave a
    // failure behind in the count.
    EXPECT_EQ(wallet.keyFailureCount(), 0);
}

TEST(WalletDatabaseFilePasswords, ChangesNeedAWalletAndRefuseCharactersThePasswordHashWouldDrop)
{
    WalletDatabaseFile closed;
    WalletError error;
    EXPECT_FALSE(closed.setPassword("x", &error));
    EXPECT_EQ(error.code(), DBWallet::DBA_DATABASE_NOT_OPEN);
    EXPECT_FALSE(closed.setNoPassword(&error));
    EXPECT_EQ(error.code(), DBWallet::DBA_DATABASE_NOT_OPEN);

    WalletFolder folder;
    const QString path = walletWithPassword(folder, "first");
    WalletDatabaseFile wallet;
    RecordingErrorDelegate delegate;
    wallet.setErrorDelegate(&delegate);
    ASSERT_TRUE(wallet.open(path, QString()));
    ASSERT_TRUE(wallet.providePassword("first"));
    // The character in the middle is U+1F511, which lies beyond 16 bits and takes two units in a
    // QString. The whole password is refused, even though ordinary letters stand on both sides.
    EXPECT_FALSE(wallet.setPassword(QString::fromUtf8("key\xF0\x9F\x94\x91"
                                                      "tail"),
                                    &error));
    EXPECT_EQ(error.code(), DBWallet::DDR_INVALID_VALUE);
    EXPECT_TRUE(error.localizedDescription().contains("emoji"));
    // Without an error pointer the refusal goes to the delegate. A count of exactly one report
    // also shows that the call above, which had a pointer, reported nothing there.
    wallet.setPassword(QString::fromUtf8("\xF0\x9F\x94\x91"));
    ASSERT_EQ(delegate.reports.size(), 1u) << "the reporting form reports the refusal";
    EXPECT_EQ(delegate.reports[0].sender, &wallet);
    wallet.close();

    ASSERT_TRUE(wallet.open(path, QString()));
    EXPECT_TRUE(wallet.providePassword("first")) << "the refused change wrote nothing";
}

TEST(WalletDatabaseFilePasswords, PasswordTimeHintAndNoPasswordMode)
{
    WalletFolder folder;
    WalletDatabaseFile wallet;
    // The path names no file yet; open creates the wallet, which starts without a hint.
    ASSERT_TRUE(wallet.open(folder.file("hint.wlt"), QString()));
    EXPECT_TRUE(wallet.passwordHint().isNull());
    const qint64 before = QDateTime::currentSecsSinceEpoch();
    ASSERT_TRUE(wallet.setPassword("secret", nullptr));
    // The stored time may lie one second before the clock reading: with a reading of 1000, 999
    // passes and 998 does not.
    EXPECT_GE(wallet.passwordTime().toSecsSinceEpoch(), before - 1);
    wallet.setPasswordHint("the usual one");
    EXPECT_EQ(wallet.passwordHint(), "the usual one");
    EXPECT_FALSE(wallet.isNoPasswordWallet());

    WalletError error;
    ASSERT_TRUE(wallet.setNoPassword(&error));
    EXPECT_TRUE(wallet.isNoPasswordWallet());
    EXPECT_TRUE(wallet.passwordHint().isNull()) << "no password, no hint";
    wallet.close();
    EXPECT_FALSE(wallet.passwordTime().isValid());
}

TEST(WalletDatabaseFilePasswords, AChangeThatFailsOnCardsNamesThem)
{
    WalletFolder folder;
    const QString path = folder.file("damaged.wlt");
    {
        // A format-12 wallet re-encrypts every card when its password changes.
        DBWallet::Wallet engine(12);
        bool created = false;
        ASSERT_EQ(engine.openFile(wideCString(path).c_str(), created, 4, 0), 0u);
        ASSERT_EQ(engine.setPassword(L"first"), 0u);
        for (const wchar_t* name : {L"Visa", L"Bank", L"Gym", L"Library"}) {
            DBWallet::DDCardRec card;
            ASSERT_EQ(card.CreateCard(name, 0, 17, ~uint64_t(0)), 0u);
            ASSERT_EQ(engine.addCard(card, true), 0u);
            ASSERT_EQ(engine.commit(), 0u);
        }
        // Three cards lose the last word of their encrypted part: they no longer decrypt.
        for (const wchar_t* name : {L"Visa", L"Bank", L"Library"}) {
            DBWallet::DDCardRec card;
            // The card is fetched as a view, so it is made dynamic before its length changes.
            // growRecord(-1) then takes one word off the end, and the id read afterwards tells
            // updateCard which card to replace.
            ASSERT_EQ(engine.getCardViewByName(name, 0, card), 0u);
            ASSERT_EQ(card.MakeDynamic(), 0u);
            ASSERT_EQ(card.growRecord(-1), 0u);
            const uint64_t id = card.LongLongFieldValue(DBWallet::DDCardRec::CARD_ID);
            ASSERT_EQ(engine.updateCard(id, card, false), 0u);
            ASSERT_EQ(engine.commit(), 0u);
        }
    }
    // Format 12 opens without conversion while it is the current version.
    WalletDatabaseFile::setCurrentDatabaseVersion(12);
    // The version is shared by the whole process. A destructor puts 13 back even when an ASSERT
    // leaves the test early, and since restore is declared before the wallet, it runs after the
    // wallet is gone.
    struct RestoreVersion {
        ~RestoreVersion() { WalletDatabaseFile::setCurrentDatabaseVersion(13); }
    } restore;
    WalletDatabaseFile wallet;
    ASSERT_TRUE(wallet.open(path, QString()));
    ASSERT_TRUE(wallet.providePassword("first"));
    WalletError error;
    // The change must not stop at the first bad card: Library is named although the sound card Gym
    // was added between it and Bank. The names come in the order in which the cards were added.
    EXPECT_FALSE(wallet.setPassword("second", &error));
    EXPECT_EQ(error.domain(), WalletError::errorDomain);
    const QString description = error.localizedDescription();
    // The message is built from the plain text of the error code, followed by the sentence about
    // the cards and their names.
    EXPECT_TRUE(description.startsWith(WalletError::descriptionForCode(static_cast<uint32_t>(error.code()))));
    EXPECT_TRUE(
        description.endsWith(". The password could not be set due to errors in the following cards.  You may need "
                             "to fix or delete these cards to set the password: Visa, Bank, Library"))
        << description.toStdString();
    wallet.close();

    // Opened again so that the password is tried against the stored file and not against the state
    // left by the failed change.
    ASSERT_TRUE(wallet.open(path, QString()));
    EXPECT_TRUE(wallet.providePassword("first")) << "the failed change was rolled back";
}
