/*
 * Activates the log-in link of a password card and checks both ends of the result: the address
 * handed to the scripted opener, and the record the local server answers with over HTTP. A test
 * calls useServerOn first, because activate dereferences the login object made there. The server
 * is then reached through the static Fillgate::server(), state shared by the whole process, so the
 * fixture's destructor resets it along with the preference.
 */
#include "program/FillgateLogin.h"
#include "CardTestWallet.h"
#include "FillgateClient.h"
#include "appkit/UserPreferences.h"
#include "appkit/testing/AppTestKit.h"
#include "cardui/CardFieldLinks.h"
#include "fillgate/Fillgate.h"
#include "walletmodel/CardField.h"
#include "walletmodel/CardObject.h"

#include <QMainWindow>
#include <QRegularExpression>
#include <QStatusBar>
#include <QTest>
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace std::string_literals;

namespace {

// Password card: user name 0x8017 (type 8), password 0x8018 (type 9), log-in link 0x8019 (type 7).
constexpr uint32_t kUserName = 0x8017, kPassword = 0x8018, kLink = 0x8019;

FillgateServer::Options onPorts(std::vector<uint16_t> ports)
{
    FillgateServer::Options options;
    options.ports = std::move(ports);
    return options;
}

// A port of 127.0.0.1 held by someone else while the object lives.
class TakenPort {
public:
    TakenPort() : m_socket(socket(AF_INET, SOCK_STREAM, 0))
    {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        // The port is still zero from the braces above, so the kernel picks a free one. While this
        // socket holds it, another bind to the same address and port fails.
        EXPECT_EQ(bind(m_socket, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        EXPECT_EQ(listen(m_socket, 1), 0);
        socklen_t length = sizeof address;
        // Overwrites the address with the one really bound. Its port is in network byte order,
        // hence the ntohs.
        getsockname(m_socket, reinterpret_cast<sockaddr*>(&address), &length);
        m_port = ntohs(address.sin_port);
    }
    ~TakenPort() { close(m_socket); }
    uint16_t port() const { return m_port; }

private:
    int m_socket;
    uint16_t m_port = 0;
};

class FillgateLoginTest : public ::testing::Test {
protected:
    // A destructor's body runs before the members are destroyed, so Fillgate is configured anew
    // while m_login still exists.
    ~FillgateLoginTest() override
    {
        UserPreferences::setDisableFillgate(false);
        Fillgate::configure({}, {});
    }
    void useServerOn(std::vector<uint16_t> ports)
    {
        m_login = std::make_unique<FillgateLogin>(onPorts(std::move(ports)));
    }
    QList<QUrl> activate(const std::shared_ptr<CardObject>& card)
    {
        // Emptied first, so that the list returned holds only what this activation opened.
        seams.urls.opened.clear();
        EXPECT_TRUE(CardFieldLinks::launchFieldLink(*card->fieldById(kLink), *m_login));
        return seams.urls.opened;
    }
    // The record the extension would fetch for the page address, as the server answers it.
    static std::string fetchRecord(const QUrl& page)
    {
        // The identifier is what follows the last equals sign: a query of a=41234&b=9f3c gives GET
        // /getFillgateInfo/9f3c.
        const std::string answer = fillgatetesting::request(
            page.port(), "GET /getFillgateInfo/" + page.query().section(u'=', -1).toStdString() + " HTTP/1.1");
        return answer.substr(answer.find("\r\n\r\n") + 4);
    }

    apptesting::ScriptedSeams seams;
    CardTestWallet wallet;
    std::unique_ptr<FillgateLogin> m_login;
};

} // namespace

TEST_F(FillgateLoginTest, ALogInLinkOpensTheFillgatePageWhoseRecordTheServerHandsOutOnce)
{
    useServerOn({0});
    auto card = wallet.addCard(4, {{kUserName, "anna"}, {kPassword, "s3cret"}, {kLink, "example.test/login"}});
    const QList<QUrl> opened = activate(card);
    ASSERT_EQ(opened.size(), 1);
    ASSERT_NE(Fillgate::server(), nullptr);
    const int port = Fillgate::server()->port();
    EXPECT_TRUE(
        QRegularExpression(QStringLiteral("^http://127\\.0\\.0\\.1:%1/fillgate\\.html\\?a=%1&b=[0-9a-f]+$").arg(port))
            .match(opened[0].toString())
            .hasMatch())
        << opened[0].toString().toStdString();
    // The s suffix keeps the zero bytes between link, user name and password; as a plain C string
    // the expected text would end after the link.
    EXPECT_EQ(fetchRecord(opened[0]), "http://example.test/login\0anna\0s3cret"s);
    EXPECT_EQ(fetchRecord(opened[0]), "login info not found or already used");

    // A link with its own scheme goes as it is.
    card->fieldById(kLink)->setObjectValue(QStringLiteral("https://example.test/login"));
    const QList<QUrl> secure = activate(card);
    ASSERT_EQ(secure.size(), 1);
    EXPECT_EQ(fetchRecord(secure[0]), "https://example.test/login\0anna\0s3cret"s);
}

TEST_F(FillgateLoginTest, WithoutFillingTheSiteOpensItselfAndTheServerHoldsNoRecord)
{
    useServerOn({0});
    // The server has to be up here: an absent one would make the count at the end meaningless, and
    // a null pointer there.
    ASSERT_NE(Fillgate::server(), nullptr);
    auto full = wallet.addCard(4, {{kUserName, "anna"}, {kPassword, "s3cret"}, {kLink, "example.test/login"}});
    auto noPassword = wallet.addCard(4, {{kUserName, "anna"}, {kLink, "example.test/login"}});

    UserPreferences::setDisableFillgate(true);
    EXPECT_EQ(activate(full), QList<QUrl>{QUrl("http://example.test/login")});
    // Filling is allowed again, so the missing password is the only reason left for the second
    // card to open its site directly.
    UserPreferences::setDisableFillgate(false);
    EXPECT_EQ(activate(noPassword), QList<QUrl>{QUrl("http://example.test/login")});
    EXPECT_EQ(Fillgate::server()->fillgateLoginInfos().count(), 0u);
}

TEST_F(FillgateLoginTest, AServerThatCannotStartOpensTheSiteAndTheWindowSaysSo)
{
    const TakenPort taken;
    useServerOn({taken.port()});
    QMainWindow window;
    window.statusBar()->setObjectName("statusBar");
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));

    auto card = wallet.addCard(4, {{kUserName, "anna"}, {kPassword, "s3cret"}, {kLink, "example.test/login"}});
    EXPECT_EQ(activate(card), QList<QUrl>{QUrl("http://example.test/login")});
    EXPECT_TRUE(window.statusBar()->currentMessage().contains("without filling in the log-in"))
        << window.statusBar()->currentMessage().toStdString();
}
