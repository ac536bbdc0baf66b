/*
 * Checks the decision whether a web view may start, at three depths. The first test feeds plain
 * values to the two deciding functions; the second gives the contact window a launch that cannot
 * work and uses its buttons; the third runs a separate program as root, because a refusal by
 * Chromium would end the test process itself. Only the third depends on the user who runs it.
 */
#include "FakeInfoServices.h"

#include "base/testing/Screenshot.h"
#include "info/ContactUsController.h"
#include "info/ContactUsViewController.h"
#include "info/WebEngineStart.h"

#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QTimer>
#include <QWebEngineView>

#include <gtest/gtest.h>

#include <unistd.h>

namespace {

// One launch and the expected answer; the name is printed when the case fails.
struct SandboxCase {
    const char* name;
    bool disableSandboxSet;
    QString chromiumFlags;
    QStringList arguments;
    bool off;
};

// No test needs this page to load: it is only compared with the address handed to the browser.
const QString kAddress = QStringLiteral("https://127.0.0.1:9/contact");

} // namespace

// Qt WebEngine reads its own arguments only after "--webEngineArgs"; the variable counts whatever
// its value.
TEST(WebEngineStart, TheSandboxIsOffExactlyWhereQtWebEngineTurnsItOff)
{
    // The near misses matter most: a longer flag that merely begins like the right one, and the
    // right flag in the wrong place. In the last case the marker has index 2, so the arguments
    // searched start at index 3 and there are none.
    const std::vector<SandboxCase> cases = {
        {"nothing", false, "", {"kestrin"}, false},
        {"variable set", true, "", {"kestrin"}, true},
        {"flag among others", false, "  --disable-gpu   --no-sandbox ", {"kestrin"}, true},
        {"another flag", false, "--no-sandboxes", {"kestrin"}, false},
        {"plain argument", false, "", {"kestrin", "--no-sandbox"}, false},
        {"engine argument", false, "", {"kestrin", "Home.wlt", "--webEngineArgs", "--no-sandbox"}, true},
        {"before the engine's", false, "", {"kestrin", "--no-sandbox", "--webEngineArgs"}, false},
    };
    for (const SandboxCase& c : cases)
        EXPECT_EQ(WebEngineLaunch::sandboxTurnedOff(c.disableSandboxSet, c.chromiumFlags, c.arguments), c.off)
            << c.name;

    // Only root together with an active sandbox yields a reason; changing either one makes it
    // empty.
    EXPECT_FALSE(whyWebEngineCannotStart({.asRoot = true, .sandboxOff = false}).isEmpty());
    EXPECT_TRUE(whyWebEngineCannotStart({.asRoot = true, .sandboxOff = true}).isEmpty());
    EXPECT_TRUE(whyWebEngineCannotStart({.asRoot = false, .sandboxOff = false}).isEmpty());
}

// The window comes up with the reason where the page would be, starts no web view, and its buttons
// still do their work.
TEST(WebEngineStart, WhereTheWebViewCannotStartTheContactFormSaysWhyAndStillOpensTheBrowser)
{
    FakeInfoServices services;
    // The launch is passed in, so the window acts as if run by root whoever runs the test.
    ContactUsController controller(services, kAddress, nullptr, ContactUsViewController::defaultRequestTimeout,
                                   {.asRoot = true, .sandboxOff = false});
    EXPECT_EQ(controller.viewController()->contactUsWebView(), nullptr);
    // Searches the whole window, so a web view made but not handed out by the accessor would be
    // found too.
    EXPECT_TRUE(controller.findChildren<QWebEngineView*>().isEmpty());
    const QLabel* problem = controller.findChild<QLabel*>(QStringLiteral("pageProblemLabel"));
    ASSERT_NE(problem, nullptr);
    // The label holds more than the reason: it also has to point to the button that still helps.
    EXPECT_TRUE(problem->text().startsWith(whyWebEngineCannotStart({.asRoot = true, .sandboxOff = false})));
    EXPECT_TRUE(problem->text().contains("Open in Browser")) << problem->text().toStdString();
    controller.show();
    QString png;
    EXPECT_TRUE(kestrintesting::grabToPng(controller, QStringLiteral("ContactUsWithoutWebEngine"), &png))
        << png.toStdString();

    // Queued before the window is run, so that the click comes while it is open.
    QTimer::singleShot(0, &controller,
                       [&] { controller.findChild<QPushButton*>(QStringLiteral("openInBrowserButton"))->click(); });
    controller.showContactUsWindow();
    EXPECT_EQ(controller.result(), 1);
    EXPECT_EQ(services.opened, QList<QUrl>{QUrl(kAddress)});
}

// The form opened as root in a process with none of the tests' web view settings: before, Chromium
// ended that process with "Running as root without --no-sandbox is not supported".
TEST(WebEngineStart, AsRootTheContactFormLeavesTheProcessRunning)
{
    // The same test of both ids as in WebEngineLaunch::current(), so the test runs exactly where
    // the program takes itself for root.
    if (getuid() != 0 && geteuid() != 0)
        GTEST_SKIP() << "only a process of root meets Chromium's refusal";
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // With either setting left in place the sandbox could be off in the child, and the refusal
    // would not be put to the test.
    environment.remove(QStringLiteral("QTWEBENGINE_DISABLE_SANDBOX"));
    environment.remove(QStringLiteral("QTWEBENGINE_CHROMIUM_FLAGS"));
    // Lets the child draw its window without a display.
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    QProcess harness;
    harness.setProcessEnvironment(environment);
    // The program's path comes in as a macro. The empty argument list also leaves the sandbox on.
    harness.start(QStringLiteral(CONTACT_FORM_HARNESS), QStringList());
    // Fails as well when the program could not be started; the limit leaves room for the harness's
    // own wait of 20 seconds.
    ASSERT_TRUE(harness.waitForFinished(120000));
    const QString output = QString::fromUtf8(harness.readAllStandardOutput());
    const QString errors = QString::fromUtf8(harness.readAllStandardError());
    // Checked apart from the exit code, which means nothing after a crash.
    EXPECT_EQ(harness.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(harness.exitCode(), 0) << errors.toStdString();
    // The harness prints this last, after closing the window, so it proves the whole run was
    // survived.
    EXPECT_TRUE(output.contains("still running")) << output.toStdString() << errors.toStdString();
    EXPECT_TRUE(output.contains("shown: Web pages cannot be shown here: Kestrin runs as root")) << output.toStdString();
    EXPECT_TRUE(output.contains("screenshot: drawn")) << output.toStdString();
}
