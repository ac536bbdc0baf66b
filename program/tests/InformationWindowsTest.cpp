/*
 * Runs the application controller with the real information windows among recording services, and
 * checks the what's-new notice, its notes window and the support contact form. Wallets are made in
 * a scratch folder and opened through the controller, as windows of one application. Modal windows
 * block their caller, so the step that answers one has to be set up before the action that shows
 * it. Preferences and the base web address are shared by the process, and are reset around each
 * test.
 */
#include "program/InformationWindows.h"
#include "AppTestSupport.h"
#include "app/AppController.h"
#include "app/HelpCenterController.h"
#include "app/MainMenu.h"
#include "app/MakerWebAddresses.h"
#include "app/SupportID.h"
#include "app/WalletDocument.h"
#include "app/WalletDocumentController.h"
#include "app/WalletWindow.h"
#include "appkit/UserPreferences.h"
#include "appkit/testing/AppTestKit.h"
#include "base/testing/FakeHTTPServer.h"
#include "base/testing/ScratchFolder.h"
#include "info/ContactUsController.h"
#include "info/WhatsNewController.h"
#include "info/WhatsNewNotes.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

using kestrintesting::FakeHTTPServer;

class InformationWindowsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        resetApplicationState();
        // The stored build and the one given to the controller are the same number, as when a
        // build is started a second time.
        UserPreferences::setValue("LatestBuild", KESTRIN_TEST_BUILD);
        app = std::make_unique<AppController>(services.shell({.informationWindows = &windows}), KESTRIN_TEST_BUILD);
    }
    void TearDown() override
    {
        // Documents are closed while their controller still exists, and the application goes
        // before the settings are reset.
        app->documentController().closeAllDocuments();
        app.reset();
        MakerWebAddresses::setBaseAddress(QString());
        resetApplicationState();
    }
    // A new wallet without a password, open in its window.
    WalletWindow* openWallet(const QString& name)
    {
        const QString path = dir.filePath(name);
        if (!QFile::exists(path)) {
            EXPECT_TRUE(makeWallet(path, QString()));
        }
        // Opening reports only success or failure, so the window is found by comparing file paths.
        // Null means that no open document has this path, which callers check before using the
        // result.
        EXPECT_TRUE(app->openDocumentFile(QUrl::fromLocalFile(path)));
        for (WalletDocument* document : app->documentController().documents())
            if (document->fileURL().toLocalFile() == path)
                return document->window();
        return nullptr;
    }
    // Runs the step once the modal window of that type is up.
    template <typename Window>
    static void whenModalShows(std::function<void(Window&)> step)
    {
        // Allocated on the heap because this function returns before the window appears; the timer
        // deletes itself once it has found it.
        auto* poll = new QTimer;
        poll->setInterval(20);
        QObject::connect(poll, &QTimer::timeout, poll, [poll, step] {
            if (auto* window = qobject_cast<Window*>(QApplication::activeModalWidget())) {
                // Stopped before the step runs: a step may run an event loop of its own, in which
                // a running timer would fire again and start the step a second time. deleteLater
                // is needed because this code runs inside the timer's own signal.
                poll->stop();
                poll->deleteLater();
                step(*window);
            }
        });
        poll->start();
    }

    apptesting::ScriptedSeams seams;
    InformationWindows windows;
    RecordingServices services;
    // Declared after the windows and services it is built from, so it is destroyed before them
    // even without the reset in TearDown.
    std::unique_ptr<AppController> app;
    ScratchFolder dir;
};

} // namespace

TEST_F(InformationWindowsTest, TheNoticeShowsUntilTheNotesHaveBeenSeenInAnyWindow)
{
    WalletWindow* first = openWallet("First.wlt");
    WalletWindow* second = openWallet("Second.wlt");
    ASSERT_TRUE(first && second);
    EXPECT_TRUE(first->isShowingWhatsNewNotice()) << "a fresh settings store has not seen the notes";
    EXPECT_TRUE(second->isShowingWhatsNewNotice());

    QString shownHtml;
    // The step runs inside the trigger call below, which returns once the window is closed. The
    // text is therefore read before the click and is ready for the checks afterwards.
    whenModalShows<WhatsNewController>([&](WhatsNewController& window) {
        shownHtml = window.html();
        apptesting::click(window, "closeButton");
    });
    // Brings the state of the commands up to date first, as triggering a disabled action does
    // nothing.
    first->menu().validate();
    QAction* command = first->menu().action("whatsNewAction");
    ASSERT_TRUE(command->isEnabled());
    command->trigger();

    const std::optional<QString> notes = whatsnew::readNotes(QStringLiteral(":/bundle/WhatsNew.md"));
    ASSERT_TRUE(notes.has_value());
    EXPECT_TRUE(shownHtml.contains("<h1>")) << shownHtml.toStdString();
    EXPECT_FALSE(first->isShowingWhatsNewNotice());
    EXPECT_FALSE(second->isShowingWhatsNewNotice());
    // What is remembered is a digest of the notes' text, not a mere yes, so the expected value is
    // worked out from the notes themselves.
    EXPECT_EQ(UserPreferences::changesContentHash(), whatsnew::digestOf(*notes));

    // The same build started again: a new window shows no notice.
    WalletWindow* third = openWallet("Third.wlt");
    ASSERT_NE(third, nullptr);
    EXPECT_FALSE(third->isShowingWhatsNewNotice());
}

TEST_F(InformationWindowsTest, ScreenshotOfAWalletWindowWithTheNotice)
{
    WalletWindow* window = openWallet("Notice.wlt");
    ASSERT_NE(window, nullptr);
    window->resize(900, 620);
    window->show();
    ASSERT_TRUE(window->isShowingWhatsNewNotice());
    QString path;
    EXPECT_TRUE(apptesting::grabToPng(*window, "WalletWindowWithWhatsNew", &path)) << path.toStdString();
}

TEST_F(InformationWindowsTest, EmailSupportPostsTheContactFormWithTheSupportIdentifier)
{
    FakeHTTPServer server([](const FakeHTTPServer::Request&) {
        return FakeHTTPServer::reply(200, "OK", "<html><body>Thanks</body></html>", {{"Content-Type", "text/html"}});
    });
    MakerWebAddresses::setBaseAddress(QString::fromStdString(server.url("")));
    SupportID::saveSupportID(QStringLiteral("123-456-789-012"));
    // Only POST requests count, so a page or picture fetched with GET does not disturb the number.
    const auto posts = [&] {
        std::vector<FakeHTTPServer::Request> list;
        for (const auto& request : server.requests())
            if (request.method == "POST")
                list.push_back(request);
        return list;
    };
    // Two windows are nested here: the scripted step handles the help center, and its click opens
    // the contact form, which the polling step answers. The form is rejected only after the post
    // has arrived or 20 seconds have passed, and that lets the click return.
    seams.modal.expect([&](QDialog& helpCenter) {
        whenModalShows<ContactUsController>([&](ContactUsController& contact) {
            EXPECT_TRUE(apptesting::waitUntil([&] { return !posts().empty(); }, 20000));
            contact.reject();
        });
        apptesting::click(helpCenter, "emailSupportButton");
    });
    HelpCenterController::showHelpCenterWindow(windows);
    // Counted again after both windows are gone, so a form posted twice fails too.
    ASSERT_EQ(posts().size(), 1u);
    const FakeHTTPServer::Request post = posts()[0];
    EXPECT_EQ(post.target, "/contact/");
    EXPECT_NE(post.body.find("123-456-789-012"), std::string::npos) << post.body;
    EXPECT_TRUE(seams.urls.opened.isEmpty()) << "the form, not the web page";
}
