#include "PhoneApp.h"

#include "base/UserDefaults.h"
#include "sync/log/DebugFlags.h"
#include "synclocations/phone/PhoneFtpClient.h"

#include <gtest/gtest.h>

#include <QFile>

#include <cstdio>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace {

constexpr int kText = 0;
constexpr int kIn = 1;
constexpr int kOut = 2;

struct ReplyCase {
    const char* what;
    std::vector<std::pair<int, std::string>> lines;
    std::optional<QString> serviceId;
    std::optional<QString> deviceName;
    std::optional<QString> accessCodeResponse;
    SiteCommand lastCommand;
    DeviceResponse response;
};

void PrintTo(const ReplyCase& c, std::ostream* out) { *out << c.what; }

class PhoneFtpClientReplies : public ::testing::TestWithParam<ReplyCase> {};

TEST_P(PhoneFtpClientReplies, ReadsTheDeviceAnswers)
{
    const ReplyCase& c = GetParam();
    FtpReplies replies;
    for (const auto& [kind, line] : c.lines)
        replies.readDebugLine(kind, line.data(), line.size());
    EXPECT_EQ(replies.serviceId, c.serviceId);
    EXPECT_EQ(replies.deviceName, c.deviceName);
    EXPECT_EQ(replies.accessCodeResponse, c.accessCodeResponse);
    EXPECT_EQ(replies.lastCommandSent, c.lastCommand);
    EXPECT_EQ(replies.iphoneResponse, c.response);
}

const QString kEmpty = QString();

INSTANTIATE_TEST_SUITE_P(
    Lines, PhoneFtpClientReplies,
    ::testing::Values(ReplyCase{"EmptyValueIsStoredNotNone",
                                {{kOut, "SITE GETSERVICEID\r\n"}, {kIn, "219 \r\n"}},
                                kEmpty,
                                std::nullopt,
                                std::nullopt,
                                SiteCommand::GetServiceId,
                                DeviceResponse::Nothing},
                      ReplyCase{"ShortLineIgnored",
                                {{kOut, "SITE GETSERVICEID\r\n"}, {kIn, "219 "}},
                                std::nullopt,
                                std::nullopt,
                                std::nullopt,
                                SiteCommand::GetServiceId,
                                DeviceResponse::Nothing},
                      ReplyCase{"ServiceIdAndNameTrimmed",
                                {{kOut, "SITE GETSERVICEID\r\n"},
                                 {kIn, "219 SVC-1234\r\n"},
                                 {kOut, "SITE GETDEVICENAME\r\n"},
                                 {kIn, "219  Anna\xE2\x80\x99s phone \r\n"}},
                                QStringLiteral("SVC-1234"),
                                QString::fromUtf8("Anna\xE2\x80\x99s phone"),
                                std::nullopt,
                                SiteCommand::GetDeviceName,
                                DeviceResponse::Nothing},
                      ReplyCase{"AccessCodeCommandAtFifteenBytes",
                                {{kOut, "SITE ACCESSCODE"}},
                                std::nullopt,
                                std::nullopt,
                                std::nullopt,
                                SiteCommand::AccessCode,
                                DeviceResponse::Nothing},
                      ReplyCase{"FourteenBytesAreNoCommand",
                                {{kOut, "SITE GETSERVICEID"}, {kOut, "SITE ACCESSCOD"}},
                                std::nullopt,
                                std::nullopt,
                                std::nullopt,
                                SiteCommand::Other,
                                DeviceResponse::Nothing},
                      ReplyCase{"GreetingChangesNothing",
                                {{kIn, "220 Kestrin kNDbVersion 13 DbMaxVersion 13\r\n"}, {kIn, "219 SVC\r\n"}},
                                std::nullopt,
                                std::nullopt,
                                std::nullopt,
                                SiteCommand::Other,
                                DeviceResponse::Nothing},
                      ReplyCase{"NotUnderstoodAfterDeviceName",
                                {{kOut, "SITE GETDEVICENAME\r\n"}, {kIn, "500 what?\r\n"}},
                                std::nullopt,
                                std::nullopt,
                                std::nullopt,
                                SiteCommand::GetDeviceName,
                                DeviceResponse::NotUnderstood},
                      ReplyCase{"PartnershipAccepted",
                                {{kOut, "SITE REQUESTPARTNERSHIP\r\n"}, {kIn, "333 ok\r\n"}},
                                std::nullopt,
                                std::nullopt,
                                std::nullopt,
                                SiteCommand::RequestPartnership,
                                DeviceResponse::PartnershipAccepted},
                      ReplyCase{"PartnershipLooksAtNothingElse",
                                {{kOut, "SITE REQUESTPARTNERSHIP\r\n"}, {kIn, "500 no\r\n"}},
                                std::nullopt,
                                std::nullopt,
                                std::nullopt,
                                SiteCommand::RequestPartnership,
                                DeviceResponse::Nothing},
                      ReplyCase{"CodeRefused",
                                {{kOut, "SITE ACCESSCODE AB12C\r\n"}, {kIn, "531 Wrong code\r\n"}},
                                std::nullopt,
                                std::nullopt,
                                std::nullopt,
                                SiteCommand::AccessCode,
                                DeviceResponse::AccessCodeRefused},
                      ReplyCase{"CodeAccepted",
                                {{kOut, "SITE ACCESSCODE AB12C\r\n"}, {kIn, "219 syncuser syncpass\r\n"}},
                                std::nullopt,
                                std::nullopt,
                                QStringLiteral("syncuser syncpass"),
                                SiteCommand::AccessCode,
                                DeviceResponse::AccessCodeAccepted},
                      ReplyCase{"OtherKindsIgnored",
                                {{kOut, "SITE GETSERVICEID\r\n"}, {kText, "219 SVC\r\n"}, {3, "219 SVC\r\n"}},
                                std::nullopt,
                                std::nullopt,
                                std::nullopt,
                                SiteCommand::GetServiceId,
                                DeviceResponse::Nothing}),
    [](const ::testing::TestParamInfo<ReplyCase>& info) { return info.param.what; });

TEST(PhoneFtpClientUrl, BracketsAnAddressWithColonsAfterEscapingIt)
{
    EXPECT_EQ(PhoneFtpClient::urlForAddress(QStringLiteral("fe80::1"), 49050), QStringLiteral("ftp://[fe80::1]:49050"));
    EXPECT_EQ(PhoneFtpClient::urlForAddress(QStringLiteral("fe80::1%en0"), 49050),
              QStringLiteral("ftp://[fe80::1%25en0]:49050"));
    EXPECT_EQ(PhoneFtpClient::urlForAddress(QStringLiteral("192.168.1.20"), 21),
              QStringLiteral("ftp://192.168.1.20:21"));
    EXPECT_EQ(PhoneFtpClient::urlForAddress(QStringLiteral("my phone"), 49050),
              QStringLiteral("ftp://my%20phone:49050"));
}

TEST(PhoneFtpClientListing, KeepsWalletNamesInListingOrder)
{
    EXPECT_EQ(walletNamesFromListing("B.WLT\nHome.wlt\nc.txt\n"), QStringList({"B.WLT", "Home.wlt"}));
    // A carriage return stays on the name after the split at "\n", so the name is not a wallet's.
    EXPECT_EQ(walletNamesFromListing("a.wlt\r\nb.wlt"), QStringList({"b.wlt"}));
    EXPECT_EQ(walletNamesFromListing(".wlt\nwlt\nx.wlt.bak\n"), QStringList());
}

// The set-up client against the stand-in of an iPhone app.
class PhoneFtpClientExchange : public ::testing::Test {
protected:
    static void touch(const PhoneApp& app, const QString& name)
    {
        QFile file(app.pathOf(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("x");
    }
};

TEST_F(PhoneFtpClientExchange, ServiceIdNameAndWalletListInOneTransfer)
{
    PhoneApp app({"--service-id", "SVC-1234", "--device-name", "Anna's iPhone"});
    for (const char* name : {"B.WLT", "Home.wlt", "c.txt"})
        touch(app, name);
    IPhoneFtpClient client;
    client.addHeader(QStringLiteral("SITE GETSERVICEID"));
    client.addHeader(QStringLiteral("SITE GETDEVICENAME"));
    ASSERT_EQ(client.connect(QStringLiteral("127.0.0.1"), app.port()), 0u);
    EXPECT_EQ(client.perform(), 0u);
    EXPECT_EQ(client.serviceId(), QStringLiteral("SVC-1234"));
    EXPECT_EQ(client.deviceName(), QStringLiteral("Anna's iPhone"));
    ASSERT_TRUE(client.fileList());
    QStringList names = *client.fileList();
    names.sort();
    EXPECT_EQ(names, QStringList({"B.WLT", "Home.wlt"}));
    client.disconnect();
    EXPECT_EQ(app.commands({"SITE"}), QStringList({"SITE GETSERVICEID", "SITE GETDEVICENAME"}));
}

TEST_F(PhoneFtpClientExchange, PartnershipThenAccessCodeGiveTheSyncLogIn)
{
    PhoneApp app;
    IPhoneFtpClient client;
    ASSERT_EQ(client.connect(QStringLiteral("127.0.0.1"), app.port()), 0u);
    client.addHeader(QStringLiteral("SITE REQUESTPARTNERSHIP"));
    EXPECT_EQ(client.perform(), 0u);
    EXPECT_EQ(client.iphoneResponse(), DeviceResponse::PartnershipAccepted);
    EXPECT_TRUE(app.commands({"SHOWCODE"}).contains("SHOWCODE AB12C"));
    client.addHeader(QStringLiteral("SITE ACCESSCODE AB12C"));
    EXPECT_EQ(client.perform(), 0u);
    EXPECT_EQ(client.iphoneResponse(), DeviceResponse::AccessCodeAccepted);
    EXPECT_EQ(client.accessCodeResponse(), QStringLiteral("syncuser syncpass"));
}

TEST_F(PhoneFtpClientExchange, TheSetUpLogShowsNeitherThePairingCodeNorTheSyncLogIn)
{
    cpplib::openUserDefaults()->setValue(QStringLiteral("logSyncSetup"), true);
    Sync::reloadDebugFlags();
    PhoneApp app;
    IPhoneFtpClient client;
    testing::internal::CaptureStdout();
    ASSERT_EQ(client.connect(QStringLiteral("127.0.0.1"), app.port()), 0u);
    client.addHeader(QStringLiteral("SITE REQUESTPARTNERSHIP"));
    EXPECT_EQ(client.perform(), 0u);
    client.addHeader(QStringLiteral("SITE ACCESSCODE AB12C"));
    EXPECT_EQ(client.perform(), 0u);
    std::fflush(stdout);
    const std::string logged = testing::internal::GetCapturedStdout();
    cpplib::openUserDefaults()->remove(QStringLiteral("logSyncSetup"));
    Sync::reloadDebugFlags();

    EXPECT_EQ(client.accessCodeResponse(), QStringLiteral("syncuser syncpass"));
    EXPECT_NE(logged.find("SITE ACCESSCODE ****"), std::string::npos) << logged;
    EXPECT_NE(logged.find("219 ****"), std::string::npos) << logged;
    for (const char* secret : {"AB12C", "syncpass"})
        EXPECT_EQ(logged.find(secret), std::string::npos) << secret;
}

TEST_F(PhoneFtpClientExchange, WrongCodeIsEightThoughTheQuoteFailed)
{
    PhoneApp app;
    IPhoneFtpClient client;
    ASSERT_EQ(client.connect(QStringLiteral("127.0.0.1"), app.port()), 0u);
    client.addHeader(QStringLiteral("SITE ACCESSCODE ZZZZZ"));
    EXPECT_EQ(client.perform(), 8u);
    EXPECT_FALSE(client.accessCodeResponse());
}

TEST_F(PhoneFtpClientExchange, AnOldAppIsNine)
{
    PhoneApp app({"--old-app"});
    IPhoneFtpClient client;
    client.addHeader(QStringLiteral("SITE GETSERVICEID"));
    ASSERT_EQ(client.connect(QStringLiteral("127.0.0.1"), app.port()), 0u);
    EXPECT_EQ(client.perform(), 9u);
    EXPECT_FALSE(client.serviceId());
}

TEST_F(PhoneFtpClientExchange, TheOtherFamilysLogInIsTwelve)
{
    PhoneApp app({"--family", "iphone"});
    AndroidFtpClient client;
    client.addHeader(QStringLiteral("SITE GETSERVICEID"));
    ASSERT_EQ(client.connect(QStringLiteral("127.0.0.1"), app.port()), 0u);
    EXPECT_EQ(client.perform(), 12u);
    EXPECT_EQ(app.commands({"SITE"}), QStringList());
}

TEST_F(PhoneFtpClientExchange, NoServerIsTen)
{
    IPhoneFtpClient client;
    ASSERT_EQ(client.connect(QStringLiteral("127.0.0.1"), PhoneApp::closedPort()), 0u);
    EXPECT_EQ(client.perform(), 10u);
}

TEST_F(PhoneFtpClientExchange, AServerThatNeverAnswersIsTenAfterTheTransferLimit)
{
    PhoneApp app({"--stall"});
    IPhoneFtpClient client;
    ASSERT_EQ(client.connect(QStringLiteral("127.0.0.1"), app.port()), 0u);
    EXPECT_EQ(client.perform(), 10u);
}

TEST_F(PhoneFtpClientExchange, PerformWithoutConnectIsATransferError)
{
    IPhoneFtpClient client;
    client.addHeader(QStringLiteral("SITE GETSERVICEID"));
    EXPECT_EQ(client.perform(), 7u);
}

} // namespace
