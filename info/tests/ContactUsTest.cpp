/*
 * Runs the real contact window, web view included, against a local HTTP server and the in-memory
 * shell. The server's request list shows what the page sent, and services.opened what was handed
 * to the browser. Page loads, clicks and process ends arrive through the event loop, so each is
 * waited for with a time limit before its effects are checked. The last steps of the window tests
 * end it through one of its buttons, which must give the result 1.
 */
#include "FakeInfoServices.h"

#include "base/testing/EventLoopTesting.h"
#include "base/testing/FakeHTTPServer.h"
#include "base/testing/Screenshot.h"
#include "info/ContactForm.h"
#include "info/ContactUsController.h"
#include "info/ContactUsViewController.h"

#include <QLabel>
#include <QPushButton>
#include <QSysInfo>
#include <QTimer>
#include <QWebEnginePage>
#include <QWebEngineView>

#include <gtest/gtest.h>

#include <csignal>

using kestrintesting::FakeHTTPServer;
using kestrintesting::runEventsUntil;

namespace {

// The contact page with a link to another host and one to a page under it.
FakeHTTPServer::Reply contactPage(const FakeHTTPServer::Request& request)
{
    // Every other target, the icon's included, gets the contact page below.
    if (request.target == "/contact/more")
        return FakeHTTPServer::reply(200, "OK", "<html><body id='more'>more</body></html>",
                                     {{"Content-Type", "text/html"}});
    return FakeHTTPServer::reply(200, "OK",
                                 "<html><body><a id='away' href='https://elsewhere.invalid/page'>away</a> "
                                 "<a id='more' href='/contact/more'>more</a></body></html>",
                                 {{"Content-Type", "text/html"}});
}

// Each test gets a fresh server and a fresh set of shell values, so requests and opened addresses
// are counted from zero.
class ContactUsTest : public ::testing::Test {
protected:
    ContactUsTest() : server(contactPage), address(QString::fromStdString(server.url("/contact"))) {}

    // The requests for pages, without the browser's own for the site's icon.
    std::vector<FakeHTTPServer::Request> pageRequests() const
    {
        std::vector<FakeHTTPServer::Request> pages;
        for (const FakeHTTPServer::Request& request : server.requests()) {
            if (request.target != "/favicon.ico")
                pages.push_back(request);
        }
        return pages;
    }
    // Returns whether a load ended within 20 seconds, not whether it succeeded: the signal's flag
    // is ignored. Only an end that comes after the call is seen, so it has to be called before
    // events run that could deliver it.
    bool waitForLoad(QWebEngineView& view)
    {
        bool done = false;
        auto connection = QObject::connect(&view, &QWebEngineView::loadFinished, [&](bool) { done = true; });
        const bool finished = runEventsUntil([&] { return done; }, 20000);
        // The lambda refers to the local "done", so the connection must not outlive this call.
        QObject::disconnect(connection);
        return finished;
    }
    // runJavaScript() returns before the script has run; the caller has to wait for the click's
    // effect.
    static void click(QWebEngineView& view, const char* id)
    {
        view.page()->runJavaScript(QStringLiteral("document.getElementById('%1').click()").arg(QLatin1String(id)));
    }

    // Declared before "address", whose initialiser asks the server for its URL: members are
    // initialised in the order of their declaration.
    FakeHTTPServer server;
    QString address;
    FakeInfoServices services;
};

} // namespace

TEST_F(ContactUsTest, TheWindowPostsTheFormAndKeepsOtherSitesForTheBrowser)
{
    services.support = QStringLiteral("123-456-789-012");
    ContactUsController controller(services, address);
    QWebEngineView& view = *controller.viewController()->contactUsWebView();
    controller.show();
    ASSERT_TRUE(waitForLoad(view));
    ASSERT_EQ(pageRequests().size(), 1u);
    // A copy, because pageRequests() returns a temporary list.
    const FakeHTTPServer::Request post = pageRequests()[0];
    EXPECT_EQ(post.method, "POST");
    EXPECT_EQ(post.target, "/contact");
    EXPECT_EQ(post.header("Content-Type"), "application/x-www-form-urlencoded");
    // The platform's name depends on the machine, so the expected body is built with the form's
    // own function; its exact bytes are checked in the contact form's tests.
    const QByteArray expected = contactform::formBody(
        {QStringLiteral("1.2"), QStringLiteral("345"), QSysInfo::prettyProductName(), services.support});
    EXPECT_EQ(QByteArray::fromStdString(post.body), expected);

    click(view, "away");
    ASSERT_TRUE(runEventsUntil([&] { return !services.opened.isEmpty(); }, 20000));
    EXPECT_EQ(services.opened, QList<QUrl>{QUrl(QStringLiteral("https://elsewhere.invalid/page"))});
    // The link was handed over without the view leaving the contact page.
    EXPECT_EQ(view.url(), QUrl(address));

    click(view, "more");
    const QUrl more(address + QStringLiteral("/more"));
    // The new address and the server's record of the request come by separate ways, so both are
    // waited for.
    ASSERT_TRUE(runEventsUntil([&] { return view.url() == more && pageRequests().size() >= 2; }, 20000))
        << view.url().toString().toStdString();
    // The wait proved at least two requests; this rules out a third, such as a repeated post.
    ASSERT_EQ(pageRequests().size(), 2u);
    EXPECT_EQ(pageRequests()[1].method, "GET");
    // Still the one from the "away" link: the page under the contact address did not go to the
    // browser.
    EXPECT_EQ(services.opened.size(), 1);

    QString png;
    EXPECT_TRUE(kestrintesting::grabToPng(controller, QStringLiteral("ContactUsController"), &png))
        << png.toStdString();
}

TEST_F(ContactUsTest, OpenInBrowserOpensTheContactPageAndEndsTheWindowWithOne)
{
    ContactUsController controller(services, address);
    // The click is queued beforehand, since the call that shows the window is expected to return
    // only once the window has ended; the timer fires in the event loop that runs meanwhile.
    QTimer::singleShot(0, &controller,
                       [&] { controller.findChild<QPushButton*>(QStringLiteral("openInBrowserButton"))->click(); });
    controller.showContactUsWindow();
    EXPECT_EQ(controller.result(), 1);
    EXPECT_EQ(services.opened, QList<QUrl>{QUrl(address)});
    EXPECT_FALSE(controller.isVisible());
}

TEST_F(ContactUsTest, CloseEndsTheWindowWithOne)
{
    ContactUsController controller(services, address);
    QTimer::singleShot(0, &controller,
                       [&] { controller.findChild<QPushButton*>(QStringLiteral("closeButton"))->click(); });
    controller.showContactUsWindow();
    EXPECT_EQ(controller.result(), 1);
    // Closing must not open the page as a side effect.
    EXPECT_TRUE(services.opened.isEmpty());
}

TEST_F(ContactUsTest, ARequestThatIsNeverAnsweredIsGivenUpAfterTheTimeOutAndTheWindowStillWorks)
{
    EXPECT_EQ(ContactUsViewController::defaultRequestTimeout, std::chrono::seconds(60));
    // Checks that a window built without a time-out takes the default, which the rest of this test
    // replaces by a far shorter one.
    EXPECT_EQ(ContactUsController(services, address).viewController()->requestTimeout(), std::chrono::seconds(60));

    FakeHTTPServer silent([](const FakeHTTPServer::Request&) {
        FakeHTTPServer::Reply never = FakeHTTPServer::reply(200, "OK", "<html><body>late</body></html>");
        never.holdOpen = true;
        // An hour is far beyond the 60 seconds this test waits, so an answer cannot be what ends
        // the load.
        never.delay = std::chrono::hours(1);
        return never;
    });
    const QString silentAddress = QString::fromStdString(silent.url("/contact"));
    // A time-out shorter than the page's own start: it ends before the load has begun.
    ContactUsController controller(services, silentAddress, nullptr, std::chrono::milliseconds(1));
    QWebEngineView& view = *controller.viewController()->contactUsWebView();
    // Starts as true, so the check below passes only if the signal itself reported a failure.
    bool ok = true;
    bool finished = false;
    // Connected before the test runs any events, so the end of the load is not missed even with a
    // time-out of 1 ms.
    QObject::connect(&view, &QWebEngineView::loadFinished, [&](bool success) {
        ok = success;
        finished = true;
    });
    // The load ends by the time-out alone: the server never answers.
    ASSERT_TRUE(runEventsUntil([&] { return finished; }, 60000));
    EXPECT_FALSE(ok);
    EXPECT_TRUE(services.opened.isEmpty());
    // No message of the program's own: the user can still open the page in the browser.
    QTimer::singleShot(0, &controller,
                       [&] { controller.findChild<QPushButton*>(QStringLiteral("openInBrowserButton"))->click(); });
    controller.showContactUsWindow();
    EXPECT_EQ(controller.result(), 1);
    EXPECT_EQ(services.opened, QList<QUrl>{QUrl(silentAddress)});
}

// A page process that dies (a crash, the GPU, the system's memory killer) leaves the reason in the
// page's place; the window and its buttons live on.
TEST_F(ContactUsTest, APageProcessThatEndsLeavesTheReasonInThePagesPlace)
{
    ContactUsController controller(services, address);
    QWebEngineView& view = *controller.viewController()->contactUsWebView();
    controller.show();
    ASSERT_TRUE(waitForLoad(view));
    const qint64 pid = view.page()->renderProcessPid();
    // kill() with 0 would signal the test's own process group, so the id must be positive before
    // it is used.
    ASSERT_GT(pid, 0);
    // SIGKILL cannot be caught, so the page process gets no chance to end in an orderly way.
    ASSERT_EQ(::kill(static_cast<pid_t>(pid), SIGKILL), 0);
    ASSERT_TRUE(runEventsUntil([&] { return controller.viewController()->pageProblemLabel() != nullptr; }, 20000));
    // The window has no web view any more, so the reference "view" must not be used from here on.
    EXPECT_EQ(controller.viewController()->contactUsWebView(), nullptr);
    EXPECT_TRUE(controller.viewController()->pageProblemLabel()->text().startsWith("The page stopped"));
    QString png;
    EXPECT_TRUE(kestrintesting::grabToPng(controller, QStringLiteral("ContactUsPageStopped"), &png))
        << png.toStdString();
    QTimer::singleShot(0, &controller,
                       [&] { controller.findChild<QPushButton*>(QStringLiteral("closeButton"))->click(); });
    // The window is already visible from show(); this runs it again to prove that its Close button
    // still works.
    controller.showContactUsWindow();
    EXPECT_EQ(controller.result(), 1);
}
