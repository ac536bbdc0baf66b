/*
 * Tests the query for one Dropbox account against a fake server. A helper starts the query, checks
 * that nothing is answered inside the call, and runs the event loop until both the e-mail address
 * and the wallet listing have arrived. The cases cover paging and name filtering, the two kinds of
 * authorization, the text for each sort of listing failure, an account that is not stored and a
 * server that is gone.
 */
#include "syncui/report/DropboxAccountQuery.h"
#include "synclocations/dropbox/tests/DropboxClientTestSupport.h"

#include "rest/testing/FakeServerParts.h"

using dropboxtesting::kAccountId;
using syncreport::DropboxAccountQuery;
using syncreport::DropboxReportAccount;

namespace {

// The optionals tell an answer that has not come from one that is empty. The listing needs its own
// flag, since a missing error is also what success looks like.
struct Answers {
    std::optional<QString> email;
    std::optional<QStringList> wallets;
    std::optional<QString> error;
    bool listed = false;
};

// Runs the query over the access to both answers.
Answers ask(const DropboxAccountAccess& access, const DropboxReportAccount& account, QString* kind = nullptr)
{
    Answers answers;
    const auto query = DropboxAccountQuery::make(access, account);
    if (kind)
        *kind = query->authorizationKind();
    query->start([&](const QString& email) { answers.email = email; },
                 [&](const QStringList& wallets, const std::optional<QString>& error) {
                     answers.listed = true;
                     answers.wallets = wallets;
                     answers.error = error;
                 });
    // Callbacks made inside start would reach the caller before it is ready for them, so both
    // answers must still be open here.
    EXPECT_FALSE(answers.email || answers.listed) << "answered inside start";
    EXPECT_TRUE(kestrintesting::runEventsUntil([&] { return answers.email && answers.listed; }));
    return answers;
}

} // namespace

class SyncReportDropboxQuery : public dropboxtesting::FakeDropboxTest {};

TEST_F(SyncReportDropboxQuery, StoredAccountListsOnlyCloudWalletsOfEveryPage)
{
    storeSignedInAccount();
    // Only "d.cwlt" and "a.cwlt" qualify among the files: the ending is matched in lower case,
    // must come last and needs a name before it.
    for (const char* name : {"c.CWLT", "b.wlt", "d.cwlt", "a.cwlt", ".cwlt", "notes.cwlt.txt"})
        dropbox.putFile(name, "x");
    // A folder with the right ending is listed as a wallet too.
    dropbox.putFolder("folder.cwlt");
    dropbox.setPageSize(2);
    QString kind;
    const Answers answers = ask(access, {kAccountId, QString(), "SLT", "Ann's Dropbox"}, &kind);
    EXPECT_EQ(kind, "SLT");
    EXPECT_EQ(answers.email, "ann@example.com");
    EXPECT_FALSE(answers.error) << answers.error->toStdString();
    EXPECT_EQ(answers.wallets, QStringList({"a.cwlt", "d.cwlt", "folder.cwlt"}));
    // Six files and one folder at two a page make four pages: the first comes from the listing
    // call itself, the other three from continue calls.
    EXPECT_EQ(dropbox.requestCount("/2/files/list_folder/continue"), 3u);
}

TEST_F(SyncReportDropboxQuery, AccessTokenAccountIsLongLived)
{
    dropbox.putFile("Home.cwlt", "x");
    QString kind;
    // The account carries its own access token and no stored kind, and the query then reports
    // "LLT".
    const Answers answers = ask(
        access, {kAccountId, QString::fromStdString(dropbox.issueAccessToken()), QString(), "Token account"}, &kind);
    EXPECT_EQ(kind, "LLT");
    EXPECT_EQ(answers.email, "ann@example.com");
    EXPECT_EQ(answers.wallets, QStringList({"Home.cwlt"}));
}

TEST_F(SyncReportDropboxQuery, ListingFailuresBecomeTheReportsTexts)
{
    storeSignedInAccount();
    using resttesting::jsonReply;
    struct Case {
        const char* what;
        kestrintesting::FakeHTTPServer::Reply reply;
        QString text;
    };
    const std::vector<Case> cases = {
        {"path error",
         jsonReply(
             409, "Conflict",
             R"({"error_summary": "path/not_found/..", "error": {".tag": "path", "path": {".tag": "not_found"}}})"),
         "Dropbox invalid path: There is nothing at the given path."},
        {"other route error",
         jsonReply(409, "Conflict", R"({"error_summary": "reset/..", "error": {".tag": "reset"}})"),
         "Dropbox route error"},
        {"request error with a summary",
         jsonReply(400, "Bad Request", R"({"error_summary": "bad cursor", "error": {".tag": "other"}})"), "bad cursor"},
        {"request error without a summary", jsonReply(500, "Internal Server Error", "{}"),
         "Error occured while accessing Dropbox."},
        {"answer that is no listing", jsonReply(200, "OK", R"({"no": "entries"})"), "Drobox error"},
    };
    for (const Case& c : cases) {
        // The prepared reply takes the place of the next listing only, so the address request is
        // answered as usual. That shows a failed listing does not cost the report the account's
        // address.
        dropbox.failNext("POST /2/files/list_folder", c.reply);
        const Answers answers = ask(access, {kAccountId, QString(), "SLT", "Ann"});
        EXPECT_EQ(answers.error, c.text) << c.what;
        EXPECT_EQ(answers.email, "ann@example.com") << c.what;
    }
}

TEST_F(SyncReportDropboxQuery, UnknownStoredAccountAnswersWithoutDescription)
{
    // Nothing was signed in, so no credentials exist for this id. Both callbacks must still come,
    // with an empty address and an error, and no request may reach the server.
    const Answers answers = ask(access, {"dbid:nobody", QString(), "SLT", "Gone"});
    EXPECT_EQ(answers.email, QString());
    EXPECT_EQ(answers.error, "Drobox error");
    EXPECT_TRUE(dropbox.requests().empty());
}

TEST_F(SyncReportDropboxQuery, UnreachableServiceGivesTheTransportsText)
{
    {
        // A port that was open a moment ago and is closed now.
        resttesting::FakeDropboxServer gone{"k", "a", "n", "e"};
        // The endpoints keep the fake server's address after the block has ended it, so
        // connections to that port are refused.
        DropboxClientsManager::shared().setEndpoints(DropboxEndpoints::allAt(QString::fromStdWString(gone.base())));
    }
    // The token is given directly, so the query gets as far as the network without a stored
    // account.
    const Answers answers = ask(access, {kAccountId, "token", QString(), "Ann"});
    ASSERT_TRUE(answers.error);
    EXPECT_FALSE(answers.error->isEmpty());
    // The general text would mean that the transport's own message was lost.
    EXPECT_NE(*answers.error, "Drobox error");
    EXPECT_EQ(answers.email, QString());
}
