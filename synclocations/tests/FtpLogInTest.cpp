// A log-in that an "ftp:" folder's server refuses (the FTP server stand-in on 127.0.0.1) says so,
// naming what was missing or wrong, never the folder's path; the run asks the user for the password,
// again after a wrong one, and keeps the one the server took for the folder. A keyring that could
// not give the kept password is named beside the refusal.
#include "PhoneApp.h"
#include "PhoneSyncSupport.h"

#include "base/testing/ScratchFolder.h"
#include "sync/locations/FolderTarget.h"
#include "sync/locations/SyncLocationKinds.h"
#include "sync/passwords/PasswordPrompter.h"
#include "sync/run/SyncMain.h"
#include "sync/testing/TestSyncDelegate.h"
#include "sync/testing/TestWallet.h"
#include "synclocations/phone/FtpLocation.h"

#include <gtest/gtest.h>

#include <QMap>

#include <deque>

using phonetest::TestFtpView;
using synctesting::TestSyncDelegate;

namespace {

std::wstring address(int port, const QString& login)
{
    return QStringLiteral("ftp://%1@127.0.0.1:%2/Home.wlt").arg(login).arg(port).toStdWString();
}

// Answers the log-in questions from its script (an empty answer: the user gave up) and records them.
class ScriptedLogIns : public Sync::WalletPasswordPrompter {
public:
    explicit ScriptedLogIns(std::deque<std::wstring> answers) : m_answers(std::move(answers)) {}
    DBWallet::KeptPassword prompt(const wchar_t*, bool) override { return {}; }
    DBWallet::KeptPassword promptForLogin(const wchar_t* site, const wchar_t* userName, bool lastPasswordWrong) override
    {
        questions.push_back(QStringLiteral("%1 %2%3")
                                .arg(QString::fromWCharArray(site), QString::fromWCharArray(userName))
                                .arg(lastPasswordWrong ? " (wrong)" : ""));
        DBWallet::KeptPassword answer;
        if (!m_answers.empty()) {
            answer.assign(m_answers.front().c_str());
            m_answers.pop_front();
        }
        return answer;
    }
    QStringList questions;

private:
    std::deque<std::wstring> m_answers;
};

// The folder's kept password as the view is given it, with what it keeps recorded.
struct KeptLogIn {
    Sync::FtpFolderLogin login()
    {
        return {kept, unreadable, [this](const std::wstring& password, std::wstring&) {
                    keptNow.push_back(QString::fromStdWString(password));
                    return true;
                }};
    }
    std::wstring kept;
    std::wstring unreadable;
    QStringList keptNow;
};

class FtpLogIn : public ::testing::Test {
protected:
    ~FtpLogIn() override { Sync::FtpWalletView::releaseAllConnections(); }

    PhoneApp app{{"--paired"}};
    KeptLogIn folder;
};

} // namespace

TEST_F(FtpLogIn, ARefusedLogInSaysWhatWasMissingOrWrong)
{
    struct Row {
        const char* login;
        const char* message;
    };
    const Row rows[] = {
        {"syncuser", "Unable to log into site ftp://syncuser@127.0.0.1:%1/Home.wlt.  Did you forget to specify a "
                     "password?"},
        {"syncuser:wrong", "Unable to log into site ftp://syncuser:****@127.0.0.1:%1/Home.wlt.  The username "
                           "(syncuser) or password is incorrect."},
        {"someone:syncpass", "Unable to log into site ftp://someone:****@127.0.0.1:%1/Home.wlt.  The username "
                             "(someone) or password is incorrect."},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.login);
        TestFtpView view(address(app.port(), row.login).c_str(), L"Server", folder.login());
        EXPECT_FALSE(view.canCreate());
        const std::wstring message = QString::fromLatin1(row.message).arg(app.port()).toStdWString();
        EXPECT_EQ(view.lastError(), message);
        // The run's line for the location names the cause.
        EXPECT_EQ(view.getLocationDetail(), message);
    }
    EXPECT_TRUE(folder.keptNow.isEmpty());
}

TEST_F(FtpLogIn, ARefusedLogInAsksForThePasswordUntilTheServerTakesOneAndKeepsThatOne)
{
    ScriptedLogIns prompter({L"wrong", L"syncpass"});
    TestFtpView view(address(app.port(), "syncuser").c_str(), L"Server", folder.login());
    view.setPrompter(&prompter);
    EXPECT_TRUE(view.canCreate()) << QString::fromStdWString(view.lastError()).toStdString();
    EXPECT_FALSE(view.exists());
    const QString site = QStringLiteral("ftp://syncuser@127.0.0.1:%1").arg(app.port());
    EXPECT_EQ(prompter.questions, QStringList({site + " syncuser", site + " syncuser (wrong)"}));
    EXPECT_EQ(folder.keptNow, QStringList{"syncpass"});
    EXPECT_EQ(view.getLocationDetail(), L"");
}

TEST_F(FtpLogIn, AUserWhoGivesUpLeavesTheRefusalAndKeepsNothing)
{
    for (const char* login : {"syncuser", "syncuser:wrong"}) {
        SCOPED_TRACE(login);
        ScriptedLogIns prompter({L"also wrong"});
        TestFtpView view(address(app.port(), login).c_str(), L"Server", folder.login());
        view.setPrompter(&prompter);
        EXPECT_FALSE(view.canCreate());
        EXPECT_EQ(prompter.questions.size(), 2);
        // A wrong password was given, typed or in the address.
        EXPECT_NE(view.lastError().find(L"The username (syncuser) or password is incorrect."), std::wstring::npos);
    }
    EXPECT_TRUE(folder.keptNow.isEmpty());
}

TEST_F(FtpLogIn, APasswordTheKeyringCouldNotGiveIsNamedBesideTheRefusal)
{
    folder.unreadable = L"Kestrin could not take the password from the keyring (the keyring is locked).";
    TestFtpView view(address(app.port(), "syncuser").c_str(), L"Server", folder.login());
    EXPECT_FALSE(view.canCreate());
    EXPECT_EQ(view.getLocationDetail(), view.lastError() + L" " + folder.unreadable);
    EXPECT_NE(view.lastError().find(L"Did you forget to specify a password?"), std::wstring::npos);
}

// A whole run of an "ftp:" folder set up without a password: the sync log names the refused log-in,
// not the path; once the user types the password the run syncs, and the next run logs in with the
// password kept, asking nothing.
TEST_F(FtpLogIn, ARunAsksForTheRefusedPasswordAndTheNextRunUsesTheKeptOne)
{
    ScratchFolder scratch;
    const std::wstring home = scratch.file("Home.wlt");
    {
        synctesting::TestWallet wallet(home);
        wallet.addCard(L"Home card", 0, L"notes");
    }
    static QMap<QString, QString> kept;
    kept.clear();
    static const SyncLocationKinds kinds{
        .ftpViews = ftpFolderViews({[](const QString& account, const QString& password, QString*) {
                                        kept[account] = password;
                                        return true;
                                    },
                                    [](const QString& account, QString*) { return kept.value(account); },
                                    [](const QString& account) { kept.remove(account); }})};
    const auto setup = std::make_shared<SyncSetup>(Sync::TargetClassTable());
    const QString folderAddress = QStringLiteral("ftp://syncuser@127.0.0.1:%1").arg(app.port());
    phonetest::linkTwoWay(*setup, std::make_shared<FolderTarget>(folderAddress, QStringLiteral("Server")), home);
    const auto run = [&](TestSyncDelegate& delegate) {
        return SyncMain::performSyncOnLinks(
            kinds, setup->walletTargetLinks().getAll(), &delegate, setup, nullptr,
            std::make_shared<phonetest::SecretPasswords>(QStringList{QString::fromStdWString(home)}));
    };

    TestSyncDelegate givesUp;
    EXPECT_EQ(run(givesUp), SyncResult::Failed);
    QString log = phonetest::readSyncLog();
    EXPECT_TRUE(log.contains(QStringLiteral("Unable to access the wallet at <span style=color:green>Server</span>. "
                                            "Unable to log into site %1/Home.wlt.  Did you forget to specify a "
                                            "password?")
                                 .arg(folderAddress)))
        << log.toStdString();
    EXPECT_FALSE(log.contains(QStringLiteral("path to the location"))) << log.toStdString();
    ASSERT_EQ(givesUp.loginPasswordQuestions.size(), 1u);
    EXPECT_EQ(givesUp.loginPasswordQuestions[0].site, folderAddress.toStdWString());
    EXPECT_EQ(givesUp.loginPasswordQuestions[0].userName, L"syncuser");
    EXPECT_FALSE(app.hasFile("Home.wlt"));

    TestSyncDelegate answers;
    answers.loginPasswordAnswers = {L"syncpass"};
    answers.createAnswers = {true};
    EXPECT_EQ(run(answers), SyncResult::Succeeded) << phonetest::readSyncLog().toStdString();
    EXPECT_TRUE(app.hasFile("Home.wlt"));
    EXPECT_EQ(kept, (QMap<QString, QString>{{folderAddress, "syncpass"}}));

    TestSyncDelegate asksNothing;
    EXPECT_EQ(run(asksNothing), SyncResult::Succeeded) << phonetest::readSyncLog().toStdString();
    EXPECT_TRUE(asksNothing.loginPasswordQuestions.empty());
}
