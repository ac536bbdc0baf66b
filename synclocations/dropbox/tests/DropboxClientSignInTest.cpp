/*
 * Takes the browser sign-in from its starter to the delegate call, with a fake browser and the
 * fixture's fake Dropbox. The starter opens the consent page, the browser follows a redirect to a
 * local listener, the code is exchanged at the token endpoint, and the credentials are stored
 * before the delegate hears LoginCompleted. The browser's onOpen handler chooses the redirect, so
 * it has to be set before the starter runs. A sign-in can outlive its transfer object, and a new
 * one ends one still waiting.
 */
#include "synclocations/dropbox/tests/DropboxClientTestSupport.h"

#include <gtest/gtest.h>

#include <QScopeGuard>
#include <QSettings>

namespace {

using namespace dropboxtesting;

class DropboxClientSignIn : public FakeDropboxTest {};

TEST_F(DropboxClientSignIn, TheBrowserSignInEndsWithTheAccountAndStoredCredentials)
{
    // Created before the starter, so that it catches the lines logged during the sign-in.
    DropboxLogLines log;
    RecordingDelegate delegate;
    DropboxFileTransfer2 transfer(access, &delegate);
    delegate.transfer = &transfer;
    transfer.verifyLogin();
    delegate.starterReturned = true;
    ASSERT_TRUE(delegate.waitForCall());
    EXPECT_TRUE(delegate.afterStarter);

    EXPECT_EQ(browser.openedPath(), "/oauth2/authorize");
    EXPECT_EQ(browser.queryValue("client_id"), kAppKey.toStdString());
    EXPECT_EQ(browser.queryValue("response_type"), "code");
    EXPECT_EQ(browser.queryValue("code_challenge_method"), "S256");
    // Offline access is what makes Dropbox hand out a refresh token, which is expected in the
    // store below.
    EXPECT_EQ(browser.queryValue("token_access_type"), "offline");
    EXPECT_FALSE(browser.queryValue("state").empty());
    EXPECT_FALSE(browser.listenerAddress().empty());
    // The server has matched the verifier sent with the token request against the challenge sent
    // with the consent page, as PKCE demands.
    EXPECT_TRUE(dropbox.lastChallengeVerified());

    EXPECT_EQ(delegate.calls, QStringList{"LoginCompleted"});
    EXPECT_EQ(delegate.result, 0u);
    EXPECT_FALSE(delegate.error);
    EXPECT_EQ(delegate.account.dropboxUid, kAccountId);
    // The account handed to the delegate has an empty token and a fixed secret instead of real
    // tokens. Later requests made with this pair take their credentials from the store.
    EXPECT_EQ(delegate.account.userToken, QString());
    EXPECT_EQ(delegate.account.userSecret, "SLT");
    EXPECT_EQ(delegate.account.displayName, "Ann Example");
    EXPECT_EQ(delegate.account.email, "ann@example.com");
    const std::optional<DropboxCredentials> stored = store->load(kAccountId);
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->refreshToken.toStdString(), dropbox.lastRefreshToken());
    EXPECT_FALSE(stored->accessToken.isEmpty());
    EXPECT_TRUE(log.lines().contains("Success! User is logged into Dropbox."));
    // The listener is gone once the sign-in has ended.
    ASSERT_TRUE(kestrintesting::runEventsUntil([&] { return browser.visitsDone(); }));
    EXPECT_FALSE(resttesting::isListening(browser.listenerAddress()));
}

// One way for the sign-in to fail, and what delegate and log must show for it. An empty visit or
// tokenReply leaves that step to its normal course.
struct FailureCase {
    const char* name;
    // The listener target the browser visits ("" follows the consent page), given the state.
    std::function<std::string(const std::string& state)> visit;
    // What the token endpoint answers instead, when anything.
    std::optional<kestrintesting::FakeHTTPServer::Reply> tokenReply;
    uint32_t result;
    const char* message; // of the error object; none for the cancel
    const char* logLine;
};

TEST_F(DropboxClientSignIn, RefusalsAndErrorsMapToTheirResults)
{
    const auto oauthError = [](const char* error) {
        return resttesting::jsonReply(400, "Bad Request", std::string("{\"error\": \"") + error + "\"}");
    };
    // The failures arise at different steps: the user refuses on the consent page, the redirect
    // itself carries an error, or the token endpoint rejects the code. A description from the
    // server replaces the standard message, as the last case shows.
    const FailureCase cases[] = {
        {"refused", nullptr, std::nullopt, 1, nullptr, "Authorization flow was manually canceled by user!"},
        {"invalid client", nullptr, oauthError("invalid_client"), 2, "Dropbox account is not authorized.",
         "Error: invalid_client"},
        {"invalid scope", [](const std::string& state) { return "/?error=invalid_scope&state=" + state; }, std::nullopt,
         6, "Internal error logging in to Dropbox.", "Error: invalid_scope"},
        {"unknown error", nullptr, oauthError("something_new"), 3, "Error occured while accessing Dropbox.",
         "Error: something_new"},
        {"described", nullptr,
         resttesting::jsonReply(400, "Bad Request",
                                "{\"error\": \"invalid_grant\", \"error_description\": \"code expired\"}"),
         2, "code expired", "Error: invalid_grant: code expired"},
    };
    for (const FailureCase& failure : cases) {
        SCOPED_TRACE(failure.name);
        DropboxLogLines log;
        if (std::string(failure.name) == "refused")
            dropbox.refuseNextConsent();
        // Set only for cases that get as far as the token request. The refusal and the invalid
        // scope end at the redirect, so a prepared reply would be left over for a later case.
        if (failure.tokenReply)
            dropbox.failNext("POST /oauth2/token", *failure.tokenReply);
        // Both branches set the handler, because the one from the case before would otherwise
        // still be in place. The redirect has to carry the state of the page just opened; with
        // another state it would be turned away and the sign-in would go on waiting.
        if (failure.visit)
            browser.onOpen(
                [&](const resttesting::FakeBrowser& opened) { return failure.visit(opened.queryValue("state")); });
        else
            browser.onOpen([this](const resttesting::FakeBrowser& opened) {
                return dropbox.consentRedirectTarget(opened.openedUrl());
            });
        RecordingDelegate delegate;
        DropboxFileTransfer2 transfer(access, &delegate);
        transfer.verifyLoginWithController();
        ASSERT_TRUE(delegate.waitForCall());
        EXPECT_EQ(delegate.calls, QStringList{"LoginCompleted"});
        EXPECT_EQ(delegate.result, failure.result);
        // A cancel by the user is not reported as an error, so the delegate gets result 1 alone.
        EXPECT_EQ(bool(delegate.error), failure.message != nullptr);
        if (delegate.error && failure.message) {
            EXPECT_EQ(delegate.error->domain(), "DropboxCloudSyncErrorDomain");
            EXPECT_EQ(delegate.error->localizedDescription(), failure.message);
        }
        if (failure.logLine) {
            EXPECT_TRUE(log.lines().contains(failure.logLine)) << log.lines().join('|').toStdString();
        }
        // A sign-in that failed at any of these steps leaves no credentials behind.
        EXPECT_FALSE(store->load(kAccountId));
        // Waits for the browser to finish, so that a late visit does not run into the next case.
        ASSERT_TRUE(kestrintesting::runEventsUntil([&] { return browser.visitsDone(); }));
    }
}

TEST_F(DropboxClientSignIn, RedirectsWithAnotherStateAreRefusedAndTheSignInGoesOn)
{
    // Any local process may send them; only the consent page's own redirect ends the sign-in.
    browser.onOpen([](const resttesting::FakeBrowser&) { return std::string("/?code=evil&state=NOTOURS"); });
    RecordingDelegate delegate;
    DropboxFileTransfer2 transfer(access, &delegate);
    transfer.verifyLoginWithController();
    // Before the first visit there is nothing pending either, so the check for a recorded visit is
    // needed as well.
    ASSERT_TRUE(kestrintesting::runEventsUntil([&] { return browser.visitsDone() && !browser.visits().empty(); }));
    // A forged refusal must not end the sign-in any more than a forged code.
    browser.visit("/?error=access_denied&state=NOTOURS");
    ASSERT_TRUE(kestrintesting::runEventsUntil([&] { return browser.visitsDone(); }));
    for (const auto& visit : browser.visits())
        EXPECT_EQ(visit.answer.rfind("HTTP/1.0 404 Not Found\r\n", 0), 0u) << visit.target;
    // Gives a call made by mistake the time to arrive before its absence is checked.
    kestrintesting::runEventsFor(20);
    EXPECT_TRUE(delegate.calls.isEmpty());

    // Built from the page that was opened, so this redirect has the right state. It also shows
    // that the listener is still there after the two it turned away.
    browser.visit(dropbox.consentRedirectTarget(browser.openedUrl()));
    ASSERT_TRUE(delegate.waitForCall());
    EXPECT_EQ(delegate.calls, QStringList{"LoginCompleted"});
    EXPECT_EQ(delegate.result, 0u);
    EXPECT_TRUE(store->load(kAccountId));
    // A second redirect with the state finds no sign-in waiting.
    browser.visit(dropbox.consentRedirectTarget(browser.openedUrl()));
    ASSERT_TRUE(kestrintesting::runEventsUntil([&] { return browser.visitsDone(); }));
    const std::string again = browser.visits().back().answer;
    // Either outcome is right: an empty answer if the listener has already closed, or a 404 if it
    // still takes connections.
    EXPECT_TRUE(again.empty() || again.rfind("HTTP/1.0 404 Not Found\r\n", 0) == 0) << again;
    EXPECT_EQ(delegate.calls.size(), 1);
}

TEST_F(DropboxClientSignIn, ARedirectAfterTheTransferObjectWentAwayReachesNoDelegate)
{
    DropboxLogLines log;
    // The delegate outlives the transfer here, so a call made by mistake would be recorded and
    // fail the test.
    RecordingDelegate delegate;
    auto transfer = std::make_unique<DropboxFileTransfer2>(access, &delegate);
    transfer->verifyLoginWithController();
    transfer.reset(); // the window closed while the browser was open
    // Losing the transfer does not stop the sign-in. It runs to its end and logs its success, and
    // only then finds nobody to tell.
    ASSERT_TRUE(kestrintesting::runEventsUntil(
        [&] { return log.lines().contains("No transfer object waits for the sign-in any more."); }));
    EXPECT_TRUE(log.lines().contains("Success! User is logged into Dropbox."));
    kestrintesting::runEventsFor(50);
    EXPECT_TRUE(delegate.calls.isEmpty());
}

TEST_F(DropboxClientSignIn, ANewSignInEndsTheOneItReplacesAsCancelled)
{
    // Without a handler the opened page leads to no redirect, so the first sign-in stays waiting
    // until the second replaces it.
    browser.onOpen(nullptr);
    RecordingDelegate first;
    DropboxFileTransfer2 firstTransfer(access, &first);
    firstTransfer.verifyLoginWithController();
    RecordingDelegate second;
    DropboxFileTransfer2 secondTransfer(access, &second);
    // Set only now, so that the redirect belongs to the second sign-in, whose state it carries.
    browser.onOpen(
        [this](const resttesting::FakeBrowser& opened) { return dropbox.consentRedirectTarget(opened.openedUrl()); });
    secondTransfer.verifyLoginWithController();
    ASSERT_TRUE(first.waitForCall());
    // The replaced sign-in ends just as if the user had cancelled it, with result 1 and no error,
    // so its delegate is not left waiting.
    EXPECT_EQ(first.result, 1u);
    EXPECT_FALSE(first.error);
    ASSERT_TRUE(second.waitForCall());
    EXPECT_EQ(second.result, 0u);
}

// A sign-in that cannot start (no app key, no browser to open) ends the log-in with the access
// error, which says why, after the starter returned, and keeps nothing.
TEST_F(DropboxClientSignIn, ALoginThatCannotStartOpensNoBrowserFailsSaysWhyAndStoresNothing)
{
    struct Case {
        const char* name;
        QString appKey;
        DropboxAccountAccess access;
        const char* why;
    };
    // Each case lacks exactly one of the two things needed, so the message can be tied to its
    // cause.
    const Case cases[] = {
        {"without an app key", QString(), access,
         "This build of Kestrin cannot sign in to Dropbox: it was configured without a Dropbox app key "
         "(KESTRIN_DROPBOX_APP_KEY)."},
        {"without a browser", kAppKey, DropboxAccountAccess{store, nullptr},
         "Kestrin has no web browser to open Dropbox's sign-in page in."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Set in each round, since the first leaves the shared manager with an empty key, which
        // would hide the missing browser in the second.
        DropboxClientsManager::shared().setupWithAppKey(c.appKey);
        RecordingDelegate delegate;
        DropboxFileTransfer2 transfer(c.access, &delegate);
        transfer.verifyLoginWithController();
        delegate.starterReturned = true;
        ASSERT_TRUE(delegate.waitForCall());
        EXPECT_TRUE(delegate.afterStarter);
        EXPECT_EQ(delegate.result, 3u);
        ASSERT_TRUE(delegate.error);
        EXPECT_EQ(delegate.error->localizedDescription(), QString::fromUtf8(c.why));
        EXPECT_EQ(browser.openCount(), 0);
        EXPECT_FALSE(store->load(kAccountId));
    }
}

TEST_F(DropboxClientSignIn, TheAppKeyOfTheSettingsStoreIsReadWhenFirstAskedWithoutBeingSet)
{
    // Nobody sets the key: the sign-in finds it in the settings store by itself.
    DropboxClientsManager& manager = DropboxClientsManager::shared();
    // Clears what the fixture had set up in the shared manager. The endpoints are then set again,
    // so that the sign-in still reaches the fake server.
    manager.resetForTesting();
    manager.setEndpoints(DropboxEndpoints::allAt(QString::fromStdWString(dropbox.base())));
    QSettings().setValue("DropboxAppKey", kAppKey);
    // Settings outlast the test, so the key is removed on every way out, also when an ASSERT
    // returns early.
    const auto forget = qScopeGuard([] { QSettings().remove("DropboxAppKey"); });
    RecordingDelegate delegate;
    DropboxFileTransfer2 transfer(access, &delegate);
    transfer.verifyLoginWithController();
    ASSERT_TRUE(delegate.waitForCall());
    EXPECT_EQ(delegate.result, 0u);
    // The consent page was opened with the key from the settings, although no call had passed it
    // to the manager since the reset.
    EXPECT_EQ(browser.queryValue("client_id"), kAppKey.toStdString());
    EXPECT_TRUE(store->load(kAccountId));
}

} // namespace
