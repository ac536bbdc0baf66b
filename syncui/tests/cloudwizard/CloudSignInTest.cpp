/*
 * Checks that starting a OneDrive sign-in from the set-up wizard opens the desktop's default
 * browser, and that declining the consent leaves the wizard on its welcome page with the failure
 * written there. The wizard's request reaches DesktopBrowser through QDesktopServices as a local
 * page, whose forwarding address is handed to the fake browser; the fake then answers the redirect
 * with an error. The handler must be registered before the login button is clicked, and the
 * browser must outlive both the handler and the visit it has begun.
 */
#include "ApplicationState.h"
#include "CloudWizardTestSupport.h"
#include "CurrentDocuments.h"
#include "LocationStandIns.h"
#include "SyncManagerTestSupport.h"
#include "base/testing/ForwardingPageReader.h"
#include "rest/testing/FakeBrowser.h"
#include "synclocations/clouddrive/app/CloudDriveTarget.h"
#include "synclocations/drivetable/CloudDrives.h"
#include "syncui/wizards/CloudServiceSyncSetupController.h"
#include "syncui/wizards/SetupWizardWindow.h"

#include <QDesktopServices>
#include <QPushButton>
#include <QUrl>

using namespace cloudwizardtesting;

namespace {

// The desktop's default browser: it is handed the private page that forwards to the sign-in's
// address, and follows it with the fake browser.
class DesktopBrowser : public QObject {
    Q_OBJECT
public:
    explicit DesktopBrowser(resttesting::FakeBrowser& browser) : m_browser(browser)
    {
        // Qt calls the handler by its slot name, so open must stay a slot of a Q_OBJECT class, and
        // the moc output is included at the end for the same reason. The registration is
        // process-wide, hence the destructor takes it back.
        QDesktopServices::setUrlHandler("file", this, "open");
    }
    ~DesktopBrowser() override { QDesktopServices::unsetUrlHandler("file"); }

    // What the desktop's opener was started with.
    QList<QUrl> pages;

public slots:
    void open(const QUrl& page)
    {
        pages.append(page);
        // The address is read out of the page itself, since the URL names only a local file.
        // FullyEncoded keeps the percent escapes, so the query reaches the browser unchanged.
        const QUrl address = kestrintesting::forwardedAddress(page.toLocalFile());
        m_browser.opener()(address.toString(QUrl::FullyEncoded).toStdWString());
    }

private:
    resttesting::FakeBrowser& m_browser;
};

} // namespace

TEST(CloudServiceSyncSetupSignIn, OneDrivesSignInOpensTheDefaultBrowserAndADeclinedOneIsSaidOnThePage)
{
    resetApplicationState();
    const SyncLocationKinds locations{.cloudDriveCaches = cloudDriveCachesSigningInThroughTheBrowser(),
                                      .targetClasses = realTargetClasses()};
    // OneDrive's client is built in; Google's needs a registration given when the program is built,
    // which test builds have not.
    const struct {
        const char* serviceButton;
        const char* host;
    } services[] = {{"oneDriveServiceButton", "https://login.microsoftonline.com/"}};
    for (const auto& service : services) {
        resttesting::FakeBrowser browser;
        // The user declines the consent page.
        browser.onOpen(
            [](const resttesting::FakeBrowser& b) { return "/?error=access_denied&state=" + b.queryValue("state"); });
        // Declared after the browser it refers to, so it is destroyed first.
        DesktopBrowser desktop(browser);
        apptesting::ScriptedSeams seams;
        CurrentDocuments documents;
        syncui::SyncManagerController controller(documents, locations);
        runManagerWindow(controller, seams, "", [&](QDialog& manager) {
            SetupWizardWindow* wizard = openFromSheet(manager, service.serviceButton);
            ASSERT_TRUE(wizard);
            auto* login = wizard->findChild<QPushButton*>("cloudLoginButton");
            login->click();
            ASSERT_TRUE(apptesting::waitUntil([&] { return browser.openCount() == 1; })) << service.host;
            // rfind from position 0 can match only at the start, which makes this a prefix check.
            EXPECT_EQ(browser.openedUrl().rfind(service.host, 0), 0u) << browser.openedUrl();
            ASSERT_EQ(desktop.pages.size(), 1);
            EXPECT_FALSE(desktop.pages[0].toString().contains(QString::fromStdString(browser.queryValue("state"))))
                << "the state stands on no command line";
            EXPECT_EQ(browser.listenerAddress().rfind("127.0.0.1:", 0), 0u) << "the redirect comes back here";
            EXPECT_FALSE(login->isEnabled());
            // The button is disabled while the sign-in runs, so its return marks the end of the
            // attempt.
            ASSERT_TRUE(apptesting::waitUntil([&] { return login->isEnabled(); })) << service.host;
            EXPECT_EQ(pageOf(*wizard), CloudServiceSyncSetupController::kWelcomePage);
            EXPECT_TRUE(seams.alerts.shown().isEmpty()) << "a declined sign-in is no error to show";
            EXPECT_TRUE(shown(*wizard, "loginFailureTextField"));
            EXPECT_EQ(textOf(*wizard, "loginFailureTextField"), "Kestrin could not sign in to OneDrive: access_denied");
            EXPECT_TRUE(apptesting::grabToPng(*wizard, "cloud-wizard-sign-in-declined"));
        });
        // The browser's visit may still be running when the window has closed; it has to end
        // before the browser leaves scope.
        EXPECT_TRUE(apptesting::waitUntil([&] { return browser.visitsDone(); }));
    }
    resetApplicationState();
}

#include "CloudSignInTest.moc"
