/*
 * Checks, without a server, the functions that turn wallet names into Dropbox paths and failures
 * into a DropboxOutcome, a result number with an optional error. Failures are built by hand,
 * mostly from a status and a JSON body that goes through readDropboxError, so the reading of
 * bodies is tested along with the mapping. Lookup and upload failures have tables of their own for
 * path errors; other errors fall through to the general request mapping.
 */
#include "synclocations/dropbox/DropboxPath.h"
#include "synclocations/dropbox/DropboxResult.h"
#include "synclocations/dropbox/DropboxResultMapping.h"

#include <gtest/gtest.h>

namespace {

// A null string stands for an outcome without an error.
QString messageOf(const DropboxOutcome& outcome)
{
    return outcome.error ? outcome.error->localizedDescription() : QString();
}

// Leaves the transport error unset, as when the server did answer, so the mapping has to go by
// status and body. The body need not be JSON.
DropboxRequestFailure statusFailure(int status, const QByteArray& body)
{
    DropboxRequestFailure failure;
    failure.status = status;
    failure.answer = readDropboxError(body);
    return failure;
}

TEST(DropboxClientPaths, TheExtensionBecomesCwltInTheRoot)
{
    EXPECT_EQ(dropboxPathForWalletName("Home.wlt"), "/Home.cwlt");
    // A name without an extension gets one.
    EXPECT_EQ(dropboxPathForWalletName("Home"), "/Home.cwlt");
    // Only the last extension is exchanged; the earlier dot belongs to the name.
    EXPECT_EQ(dropboxPathForWalletName("My.Home.wlt"), "/My.Home.cwlt");
    // A name already in its cloud form keeps its extension, so either form of a name leads to the
    // same path.
    EXPECT_EQ(dropboxPathForWalletName("Home.cwlt"), "/Home.cwlt");
}

TEST(DropboxClientPaths, OnlyTheExactExtensionIsACloudWallet)
{
    EXPECT_TRUE(isCloudWalletName("Home.cwlt"));
    // The comparison minds case, so this file stays out of listings as well.
    EXPECT_FALSE(isCloudWalletName("A.CWLT"));
    EXPECT_FALSE(isCloudWalletName("Home.cwlt.bak"));
    EXPECT_FALSE(isCloudWalletName("cwlt"));
    // The extension alone is not enough; there must be a name before it.
    EXPECT_FALSE(isCloudWalletName(".cwlt"));
}

TEST(DropboxClientResults, EachCodeHasItsMessageInTheDropboxDomain)
{
    // Result 0 is success and has no error object, so callers can use the optional as the test for
    // failure.
    EXPECT_FALSE(errorForDropboxResult(0).has_value());
    // The last two rows lie outside the known results. They must still give an error, with the
    // number printed as unsigned.
    const std::pair<uint32_t, const char*> cases[] = {
        {1, "Sync was canceled."},
        {2, "Dropbox account is not authorized."},
        {3, "Error occured while accessing Dropbox."},
        {4, "The cloud wallet was not found."},
        {5, "Dropbox login information is empty. Re-add the Dropbox sync location."},
        {6, "Internal error logging in to Dropbox."},
        {7, "The wallet could not be uploaded because the version on Dropbox is newer."},
        {8, "Unknown result: 8"},
        {4294967295u, "Unknown result: 4294967295"},
    };
    for (const auto& [code, message] : cases) {
        const std::optional<ErrorObject> error = errorForDropboxResult(code);
        ASSERT_TRUE(error.has_value()) << code;
        EXPECT_EQ(error->domain(), "DropboxCloudSyncErrorDomain");
        // Widening to 64 bits keeps 4294967295 positive; in 32 signed bits it would be -1.
        EXPECT_EQ(error->code(), qint64(code));
        EXPECT_EQ(error->localizedDescription(), message);
    }
}

TEST(DropboxClientResults, OAuthErrorsMapByTheirIndex)
{
    const std::pair<const char*, uint32_t> cases[] = {
        {"unauthorized_client", 2},
        {"invalid_client", 2},
        {"invalid_grant", 2},
        {"invalid_request", 6},
        {"unsupported_response_type", 6},
        {"invalid_scope", 6},
        {"server_error", 6},
        {"temporarily_unavailable", 6},
        {"something_new", 3},
    };
    for (const auto& [code, result] : cases) {
        // The initializer holds a cancelled flag, the error's index and the server's description.
        // With the description empty, the message must be the standard one for the result.
        const DropboxOutcome outcome = resultForOAuthError({false, dropboxOAuthErrorIndex(code), {}});
        EXPECT_EQ(outcome.result, result) << code;
        ASSERT_TRUE(outcome.error.has_value()) << code;
        EXPECT_EQ(messageOf(outcome), DropboxError::messageForResult(result)) << code;
    }
    EXPECT_EQ(resultForOAuthError({false, 6, "state"}).result, 3u); // a state that does not match
    // A description from the server takes the place of the standard message.
    EXPECT_EQ(messageOf(resultForOAuthError({false, 0, "The grant was revoked."})), "The grant was revoked.");

    // The flag outweighs the index: index 0 gave an error just above, but with the flag set the
    // result is 1 and there is no error to show.
    const DropboxOutcome cancelled = resultForOAuthError({true, 0, {}});
    EXPECT_EQ(cancelled.result, 1u);
    EXPECT_FALSE(cancelled.error.has_value());
}

TEST(DropboxClientResults, RequestErrorsKeepTheTransportsErrorOrTheSummary)
{
    // A null failure is allowed and gives the general access error.
    const DropboxOutcome none = resultForRequestError(nullptr);
    EXPECT_EQ(none.result, 3u);
    EXPECT_EQ(messageOf(none), "Error occured while accessing Dropbox.");

    DropboxRequestFailure transport;
    // An error of the transport passes through whole, with its own domain and message; only the
    // result number is added.
    transport.transportError = ErrorObject("HTTP", 7, {{ErrorObject::localizedDescriptionKey, "Connection refused"}});
    const DropboxOutcome broken = resultForRequestError(&transport);
    EXPECT_EQ(broken.result, 3u);
    EXPECT_EQ(broken.error->domain(), "HTTP");
    EXPECT_EQ(messageOf(broken), "Connection refused");

    // Each status is tried with the same body, so the differences come from the status alone: 401
    // and 403 mean not authorized, the rest give 3 even though the body speaks of an invalid
    // token.
    const std::pair<int, uint32_t> statuses[] = {{401, 2}, {403, 2}, {400, 3}, {429, 3}, {500, 3}, {409, 3}};
    for (const auto& [status, result] : statuses) {
        const DropboxRequestFailure failure = statusFailure(
            status, R"({"error_summary": "invalid_access_token/..", "error": {".tag": "invalid_access_token"}})");
        const DropboxOutcome outcome = resultForRequestError(&failure);
        EXPECT_EQ(outcome.result, result) << status;
        EXPECT_EQ(messageOf(outcome), "invalid_access_token/..") << status;
    }
    // A body that cannot be read has no summary to offer, so the standard message for result 2
    // steps in.
    const DropboxRequestFailure bare = statusFailure(401, "not json");
    EXPECT_EQ(messageOf(resultForRequestError(&bare)), "Dropbox account is not authorized.");
}

TEST(DropboxClientResults, LookupErrorsFollowTheTable)
{
    // A path that is missing or is not a file counts as a wallet not found, result 4. The last tag
    // has no text in the table, so its message is the summary from the body.
    const std::tuple<const char*, uint32_t, const char*> cases[] = {
        {"malformed_path", 3, "Malformed Path."},
        {"not_found", 4, "There is nothing at the given path."},
        {"not_file", 4, "We were expecting a file, but the given path refers to something that isn't a file."},
        {"not_folder", 3, "We were expecting a folder, but the given path refers to something that isn't a folder."},
        {"restricted_content", 3,
         " The file cannot be transferred because the content is restricted. For example, sometimes there are legal "
         "restrictions due to copyright claims."},
        {"locked", 3, "path/locked/.."},
    };
    for (const auto& [tag, result, message] : cases) {
        // A single arg() call fills both places marked %1, so the summary and the tag name the
        // same reason.
        const QByteArray body =
            QStringLiteral(R"({"error_summary": "path/%1/..", "error": {".tag": "path", "path": {".tag": "%1"}}})")
                .arg(QLatin1String(tag))
                .toUtf8();
        const DropboxOutcome outcome = resultForLookupFailure(statusFailure(409, body));
        EXPECT_EQ(outcome.result, result) << tag;
        EXPECT_EQ(messageOf(outcome), message) << tag;
    }
    // Not a path error: the request error's mapping.
    const DropboxOutcome expired = resultForLookupFailure(
        statusFailure(401, R"({"error_summary": "expired_access_token/", "error": {".tag": "expired_access_token"}})"));
    EXPECT_EQ(expired.result, 2u);
}

TEST(DropboxClientResults, UploadErrorsFollowTheTable)
{
    // Among the conflicts only a file in the way gives 7, the result for a newer version on the
    // server. A folder, a file further up the path or something else in the way cannot be settled
    // by fetching a newer version, so they give 3.
    const std::tuple<const char*, uint32_t, const char*> cases[] = {
        {R"({".tag": "malformed_path"})", 3, "Malformed Path."},
        {R"({".tag": "conflict", "conflict": {".tag": "file"}})", 7,
         "Couldn't write to the target path because there was a file in the way."},
        {R"({".tag": "conflict", "conflict": {".tag": "folder"}})", 3,
         "Couldn't write to the target path because there was a folder in the way."},
        {R"({".tag": "conflict", "conflict": {".tag": "file_ancestor"}})", 3,
         "There's a file at an ancestor path, so we couldn't create the required parent folders."},
        {R"({".tag": "conflict", "conflict": {".tag": "other"}})", 3,
         "Couldn't write to the target path because there was something in the way."},
        {R"({".tag": "no_write_permission"})", 3, "The user doesn't have permissions to write to the target location."},
        {R"({".tag": "insufficient_space"})", 3,
         "The user doesn't have enough available space (bytes) to write more data."},
        {R"({".tag": "disallowed_name"})", 3, "Dropbox will not save the file or folder because of its name."},
        {R"({".tag": "team_folder"})", 3, "path/team_folder/"},
    };
    for (const auto& [reason, result, message] : cases) {
        // Upload errors carry the cause under "reason", where lookup errors have it under "path".
        // The summary is the same for every row, so a row that wrongly fell back on it would fail;
        // only team_folder, which has no text of its own, expects it.
        const QByteArray body =
            QStringLiteral(
                R"({"error_summary": "path/team_folder/", "error": {".tag": "path", "reason": %1, "upload_session_id": "s1"}})")
                .arg(QLatin1String(reason))
                .toUtf8();
        const DropboxOutcome outcome = resultForUploadFailure(statusFailure(409, body));
        EXPECT_EQ(outcome.result, result) << reason;
        EXPECT_EQ(messageOf(outcome), message) << reason;
    }
    // The body holds no path error, so the status decides, as it does for other requests.
    const DropboxOutcome forbidden =
        resultForUploadFailure(statusFailure(403, R"({"error_summary": "no_permission/"})"));
    EXPECT_EQ(forbidden.result, 2u);
}

} // namespace
