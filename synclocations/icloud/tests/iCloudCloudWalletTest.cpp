/*
 * Runs iCloudCloudWallet against a real wallet file in a test drive. The fixture writes Home.wlt
 * with a known password and hint; ask() and hintOf() put a question, run events until the answer
 * arrives and hand it back for checking. The first question copies the file out of the drive,
 * later ones use that copy, and a password change uploads it again. The tests therefore look both
 * at the answers and at the file in the folder, which a refused change must leave as it was.
 */
#include "iCloudTestDrive.h"

#include "base/testing/EventLoopTesting.h"
#include "sync/testing/TestWallet.h"
#include "sync/testing/WalletContent.h"
#include "synclocations/icloud/iCloudClient.h"
#include "synclocations/icloud/iCloudCloudWallet.h"
#include "synclocations/icloud/iCloudCoordination.h"
#include "walletdb/DefaultWalletPassword.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThread>
#include <gtest/gtest.h>

using kestrintesting::runEventsUntil;
using synctesting::opensWith;
using synctesting::TestWallet;

namespace {

// One shape for both kinds of answer: a yes-or-no question leaves the hint empty, and a hint
// question leaves the result false.
struct Answered {
    bool result = false;
    QString hint;
    std::optional<ErrorObject> error;
    bool onMainThread = false;
};

// The test's folder holds Home.wlt (password "secret", hint "Type secret").
class iCloudCloudWalletTest : public ::testing::Test {
protected:
    iCloudCloudWalletTest()
    {
        kestrintesting::ensureQtApplication();
        // TestWallet writes its file into this folder, so the folder has to be there first.
        QDir().mkpath(drive.documents());
        // The wallet object lives no longer than the constructor, so it is gone before a test body
        // works on the file.
        TestWallet wallet(cloudFile().toStdWString());
        wallet.addCard(L"Visa", wallet.addCategory(L"Bank"), L"1111");
        wallet.change([&] { return wallet.wallet.setPasswordHint(L"Type secret"); });
    }

    QString cloudFile() const { return drive.documents() + QStringLiteral("/Home.wlt"); }

    std::shared_ptr<iCloudCloudWallet> cloudWallet(const QString& name = QStringLiteral("Home.wlt"))
    {
        // The identity is read at the time of the call, so the wallet belongs to the account the
        // drive holds now.
        return iCloudCloudWallet::create(iCloudClient::iCloudIdentity(), name);
    }

    // Asks, checks that the answer comes later, and waits for it.
    Answered ask(const std::function<void(CloudWalletProtocol::Answer)>& question)
    {
        Answered answered;
        bool done = false;
        question([&](bool result, const std::optional<ErrorObject>& error) {
            // The thread is looked up inside the callback, the one place where it shows on which
            // thread the answer was delivered.
            answered = {result, {}, error, QThread::currentThread() == QCoreApplication::instance()->thread()};
            done = true;
        });
        // An answer given during the call would already have set the flag, so this catches a
        // synchronous callback.
        EXPECT_FALSE(done);
        EXPECT_TRUE(runEventsUntil([&] { return done; }));
        return answered;
    }

    // Does the same as ask() for the one question whose callback carries text in place of a yes or
    // no.
    Answered hintOf(iCloudCloudWallet& wallet)
    {
        Answered answered;
        bool done = false;
        wallet.getHintWithCompletion([&](const QString& hint, const std::optional<ErrorObject>& error) {
            answered = {false, hint, error, QThread::currentThread() == QCoreApplication::instance()->thread()};
            done = true;
        });
        EXPECT_FALSE(done);
        EXPECT_TRUE(runEventsUntil([&] { return done; }));
        return answered;
    }

    // GoogleTest makes a new fixture for every test, so each test has its own drive and cannot see
    // another's changes.
    iCloudTestDrive drive;
};

// Returns nothing because ASSERT_TRUE needs a void function. A failed assertion leaves this helper
// and not the calling test.
void expectError(const Answered& answered, uint32_t code, const QString& text)
{
    ASSERT_TRUE(answered.error);
    EXPECT_EQ(answered.error->domain(), QStringLiteral("com.zoverivir.Kestrin.Tandrel.ErrorDomain"));
    EXPECT_EQ(answered.error->code(), code);
    EXPECT_EQ(answered.error->localizedDescription(), text);
}

} // namespace

TEST_F(iCloudCloudWalletTest, QuestionsAreAnsweredOnTheMainThreadFromOneCopy)
{
    auto wallet = cloudWallet();
    const Answered exists = ask([&](auto done) { wallet->doesCloudWalletExistWithCompletion(done); });
    EXPECT_TRUE(exists.result);
    EXPECT_TRUE(exists.onMainThread);
    EXPECT_FALSE(exists.error);
    // Remembered after the first question, to be compared once the others have been answered.
    const std::wstring copy = wallet->downloadedCloudWalletPath();
    ASSERT_FALSE(copy.empty());

    const Answered password = ask([&](auto done) { wallet->doesCloudWalletHavePasswordWithCompletion(done); });
    EXPECT_TRUE(password.result);
    EXPECT_TRUE(password.onMainThread);
    const Answered hint = hintOf(*wallet);
    EXPECT_EQ(hint.hint, QStringLiteral("Type secret"));
    EXPECT_FALSE(hint.error);
    EXPECT_TRUE(hint.onMainThread);
    const Answered wrong = ask([&](auto done) { wallet->isPasswordValid(QStringLiteral("wrong"), done); });
    EXPECT_FALSE(wrong.result);
    // A wrong password is an ordinary no here. Error 217 comes when a change is tried with one.
    EXPECT_FALSE(wrong.error);
    EXPECT_TRUE(ask([&](auto done) { wallet->isPasswordValid(QStringLiteral("secret"), done); }).result);
    // One copy served every question; it goes with the object.
    EXPECT_EQ(wallet->downloadedCloudWalletPath(), copy);
    wallet.reset();
    EXPECT_FALSE(QFileInfo::exists(QString::fromStdWString(copy)));
}

TEST_F(iCloudCloudWalletTest, APasswordChangeIsOneCommitAndTheFolderFileOpensWithTheNewPassword)
{
    // Counted before the change: the new password and the new hint have to arrive together in a
    // single commit, so the count may rise by exactly one.
    const uint32_t commits = synctesting::commitCountOf(cloudFile().toStdWString());
    auto wallet = cloudWallet();
    const Answered changed = ask([&](auto done) {
        wallet->changeCloudWalletPassword(false, QStringLiteral("n3w"), QStringLiteral("New hint"),
                                          QStringLiteral("secret"), done);
    });
    ASSERT_TRUE(changed.result);
    EXPECT_FALSE(changed.error);
    EXPECT_TRUE(changed.onMainThread);
    EXPECT_EQ(synctesting::commitCountOf(cloudFile().toStdWString()), commits + 1);
    EXPECT_TRUE(opensWith(cloudFile().toStdWString(), L"n3w"));
    EXPECT_FALSE(opensWith(cloudFile().toStdWString(), L"secret"));
    // The card has to come through the change of password once, neither lost nor doubled.
    EXPECT_EQ(synctesting::contentOf(cloudFile().toStdWString(), L"n3w").count(L"Visa"), 1u);
    // The upload took the working copy; the next question copies the file again.
    EXPECT_FALSE(QFileInfo::exists(QString::fromStdWString(wallet->downloadedCloudWalletPath())));
    EXPECT_EQ(hintOf(*wallet).hint, QStringLiteral("New hint"));
}

TEST_F(iCloudCloudWalletTest, APasswordTheWalletCannotKeepWholeIsRefusedAndTheFileKeepsItsPassword)
{
    auto wallet = cloudWallet();
    // The wallet's key would drop everything from the emoji on, leaving "ab" as the password.
    const Answered changed = ask([&](auto done) {
        // The four escaped bytes are one emoji in UTF-8. The literal is split after them because
        // "cd" are hex digits too and would otherwise be read as part of the last escape.
        wallet->changeCloudWalletPassword(false,
                                          QString::fromUtf8("ab\xF0\x9F\x98\x80"
                                                            "cd"),
                                          QStringLiteral("hint"), QStringLiteral("secret"), done);
    });
    EXPECT_FALSE(changed.result);
    EXPECT_TRUE(changed.error);
    EXPECT_TRUE(opensWith(cloudFile().toStdWString(), L"secret"));
    // Checks the shortened form as well, since a silent cut would have locked the wallet with
    // "ab".
    EXPECT_FALSE(opensWith(cloudFile().toStdWString(), L"ab"));
}

TEST_F(iCloudCloudWalletTest, AWrongCurrentPasswordStopsTheChangeBeforeAnythingIsWritten)
{
    // The whole file is kept, so the comparison at the end notices any write, even one that leaves
    // the password alone.
    const QByteArray before = iCloudTestDrive::readFile(cloudFile());
    auto wallet = cloudWallet();
    const Answered changed = ask([&](auto done) {
        wallet->changeCloudWalletPassword(false, QStringLiteral("n3w"), QStringLiteral("hint"), QStringLiteral("wrong"),
                                          done);
    });
    EXPECT_FALSE(changed.result);
    expectError(changed, 217, QStringLiteral("Invalid password"));
    EXPECT_EQ(iCloudTestDrive::readFile(cloudFile()), before);
}

TEST_F(iCloudCloudWalletTest, RemovingThePasswordIgnoresTheNewPasswordAndHint)
{
    auto wallet = cloudWallet();
    ASSERT_TRUE(ask([&](auto done) {
                    wallet->changeCloudWalletPassword(true, QStringLiteral("ignored"), QStringLiteral("Ignored hint"),
                                                      QStringLiteral("secret"), done);
                }).result);
    EXPECT_FALSE(opensWith(cloudFile().toStdWString(), L"ignored"));
    // A wallet without a password is still opened with one, the default wallet password.
    EXPECT_TRUE(opensWith(cloudFile().toStdWString(), DBWallet::defaultWalletPassword()));
    // A new object has no copy yet, so its answers come from the file in the folder and not from
    // the one just worked on.
    auto fresh = cloudWallet();
    EXPECT_FALSE(ask([&](auto done) { fresh->doesCloudWalletHavePasswordWithCompletion(done); }).result);
    // The test asks no more than that the ignored hint was not stored; what the hint is instead is
    // left open.
    EXPECT_NE(hintOf(*fresh).hint, QStringLiteral("Ignored hint"));
}

// An upload needs the local copy: none yet, or one that vanished since, is 215 and the folder's file
// stays as it was.
TEST_F(iCloudCloudWalletTest, AnUploadWithoutItsCopyIsRefused)
{
    auto wallet = cloudWallet();
    const QByteArray before = [&] {
        QFile file(cloudFile());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }();
    std::optional<ErrorObject> error;
    // Nothing has been asked yet, so there is no local copy to upload.
    EXPECT_FALSE(wallet->uploadCloudWallet(&error));
    ASSERT_TRUE(error);
    EXPECT_EQ(error->code(), 215);
    EXPECT_EQ(error->localizedDescription(), QStringLiteral("The cloud wallet has not been downloaded"));

    // The question brings in the copy, which is then deleted behind the object's back: it still
    // knows a path, but no file is there.
    ASSERT_TRUE(wallet->doesCloudWalletExist(&error));
    ASSERT_TRUE(QFile::remove(QString::fromStdWString(wallet->downloadedCloudWalletPath())));
    // Cleared so that the next check sees the error of the second upload and not that of the
    // first.
    error.reset();
    EXPECT_FALSE(wallet->uploadCloudWallet(&error));
    ASSERT_TRUE(error);
    EXPECT_EQ(error->code(), 215);
    QFile file(cloudFile());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), before);
}

TEST_F(iCloudCloudWalletTest, AMissingFileIsNotThereWithTheDownloadError)
{
    auto wallet = cloudWallet(QStringLiteral("None.wlt"));
    // The system's own text is set into the sentence and closed with a full stop.
    const QString text =
        QStringLiteral("An error occurred downloading the wallet from iCloud: No such file or directory.");
    const Answered exists = ask([&](auto done) { wallet->doesCloudWalletExistWithCompletion(done); });
    EXPECT_FALSE(exists.result);
    expectError(exists, 222, text);
    // Asked of the same object again: the failed download must not be taken for a copy, so the
    // second question fails in the same way.
    const Answered password = ask([&](auto done) { wallet->doesCloudWalletHavePasswordWithCompletion(done); });
    EXPECT_FALSE(password.result);
    expectError(password, 222, text);
    // Asking about a wallet must not create its file in the folder.
    EXPECT_FALSE(QFileInfo::exists(cloudFile().replace(QStringLiteral("Home"), QStringLiteral("None"))));
}

TEST_F(iCloudCloudWalletTest, CancelDuringTheCopyAnswersNoAndTheNextQuestionStartsAfresh)
{
    auto wallet = cloudWallet();
    Answered answered;
    bool done = false;
    {
        // Another Kestrin is putting a file in: the copy waits for it.
        iCloudCoordination busy(drive.container(), iCloudCoordination::Writing);
        // Without the hold the copy would not have to wait, and the test would prove nothing.
        ASSERT_TRUE(busy.isHeld());
        wallet->doesCloudWalletExistWithCompletion([&](bool result, const std::optional<ErrorObject>& error) {
            answered.result = result;
            answered.error = error;
            done = true;
        });
        // Gives the copy time to start and to meet the hold before it is cancelled.
        kestrintesting::runEventsFor(50);
        EXPECT_FALSE(done);
        // Called while the hold is still in place, so the copy is waiting at this moment; the
        // block then ends and releases it.
        wallet->cancel();
    }
    // A cancelled question is still answered, with a no, so a caller waiting for its callback is
    // not left hanging.
    ASSERT_TRUE(runEventsUntil([&] { return done; }));
    EXPECT_FALSE(answered.result);
    // The cancel applies to the question under way and does not stay with the object, which now
    // finds the file.
    EXPECT_TRUE(ask([&](auto answer) { wallet->doesCloudWalletExistWithCompletion(answer); }).result);
}
