/*
 * Translates the ways a sign-in or request can fail into a result code with an error object. An
 * error answer's tags run from the general to the particular, such as "path", "conflict", "file",
 * and the tables are searched at a given depth of that list. Lookup and upload failures try their
 * own tables first and fall back to resultForRequestError, which judges by transport error and
 * HTTP status. Sign-in failures take a separate way through an index made from the OAuth error
 * code.
 */
#include "synclocations/dropbox/DropboxResultMapping.h"

#include "synclocations/dropbox/DropboxResult.h"

#include <QCoreApplication>

#include <array>

namespace {

// One known tag with its result. The message is kept untranslated, since QT_TRANSLATE_NOOP only
// marks the text for extraction; outcome translates it when it is used, in the language then
// installed.
struct TableRow {
    const char* tag;
    uint32_t result;
    const char* message;
};

// The lookup error of a "path" failure.
constexpr std::array kLookupRows = {
    TableRow{"malformed_path", kDropboxAccessError, QT_TRANSLATE_NOOP("Dropbox", "Malformed Path.")},
    TableRow{"not_found", kDropboxWalletNotFound, QT_TRANSLATE_NOOP("Dropbox", "There is nothing at the given path.")},
    TableRow{"not_file", kDropboxWalletNotFound,
             QT_TRANSLATE_NOOP("Dropbox",
                               "We were expecting a file, but the given path refers to something that isn't a file.")},
    TableRow{"not_folder", kDropboxAccessError,
             QT_TRANSLATE_NOOP(
                 "Dropbox", "We were expecting a folder, but the given path refers to something that isn't a folder.")},
    TableRow{"restricted_content", kDropboxAccessError,
             QT_TRANSLATE_NOOP("Dropbox",
                               " The file cannot be transferred because the content is restricted. For example, "
                               "sometimes there are legal restrictions due to copyright claims.")},
};

// The write error of an upload's "path" failure, other than a conflict.
constexpr std::array kWriteRows = {
    TableRow{"malformed_path", kDropboxAccessError, QT_TRANSLATE_NOOP("Dropbox", "Malformed Path.")},
    TableRow{"no_write_permission", kDropboxAccessError,
             QT_TRANSLATE_NOOP("Dropbox", "The user doesn't have permissions to write to the target location.")},
    TableRow{"insufficient_space", kDropboxAccessError,
             QT_TRANSLATE_NOOP("Dropbox", "The user doesn't have enough available space (bytes) to write more data.")},
    TableRow{"disallowed_name", kDropboxAccessError,
             QT_TRANSLATE_NOOP("Dropbox", "Dropbox will not save the file or folder because of its name.")},
};

// The kinds of conflict; any other is "something in the way".
constexpr std::array kConflictRows = {
    TableRow{"file", kDropboxNewerVersion,
             QT_TRANSLATE_NOOP("Dropbox", "Couldn't write to the target path because there was a file in the way.")},
    TableRow{"folder", kDropboxAccessError,
             QT_TRANSLATE_NOOP("Dropbox", "Couldn't write to the target path because there was a folder in the way.")},
    TableRow{"file_ancestor", kDropboxAccessError,
             QT_TRANSLATE_NOOP(
                 "Dropbox", "There's a file at an ancestor path, so we couldn't create the required parent folders.")},
};
const char* const kOtherConflict =
    QT_TRANSLATE_NOOP("Dropbox", "Couldn't write to the target path because there was something in the way.");

DropboxOutcome outcome(uint32_t result, const char* message)
{
    return {result, DropboxError(result, QCoreApplication::translate("Dropbox", message))};
}

// Searches a table for the tag at depth `at`. Nullopt means that the answer is not that deep or
// that the tag has no row, and the caller then chooses its fallback.
template <size_t N>
std::optional<DropboxOutcome> lookUp(const std::array<TableRow, N>& rows, const QStringList& tags, qsizetype at)
{
    if (tags.size() <= at)
        return std::nullopt;
    for (const TableRow& row : rows) {
        if (tags[at] == QLatin1String(row.tag))
            return outcome(row.result, row.message);
    }
    return std::nullopt;
}

// The tables apply only to status 409 with "path" as the outermost tag. The emptiness test must
// stay before the access to the first tag.
bool isPathFailure(const DropboxRequestFailure& failure)
{
    return failure.status == 409 && !failure.answer.tags.isEmpty() && failure.answer.tags[0] == QStringLiteral("path");
}

} // namespace

// Three codes that refuse the app or its grant share index 0. The listed ones get their position
// plus one, so "invalid_scope" at position 2 gives 3, and an unlisted code gives 7. Index 6 never
// comes from here. The list's order is therefore part of the contract with resultForOAuthError.
int dropboxOAuthErrorIndex(const QString& error)
{
    static const QStringList indexed = {
        QStringLiteral("invalid_request"), QStringLiteral("unsupported_response_type"), QStringLiteral("invalid_scope"),
        QStringLiteral("server_error"),    QStringLiteral("temporarily_unavailable"),
    };
    if (error == QStringLiteral("unauthorized_client") || error == QStringLiteral("invalid_client") ||
        error == QStringLiteral("invalid_grant"))
        return 0;
    const qsizetype at = indexed.indexOf(error);
    return at >= 0 ? int(at) + 1 : 7;
}

DropboxOutcome resultForOAuthError(const DropboxOAuthFailure& failure)
{
    // A cancelled sign-in carries no error object, and its index and description are not looked
    // at.
    if (failure.cancelled)
        return {kDropboxCancelled, std::nullopt};
    // Index 0 means not authorized and 1 to 5 an internal login error; what is left, such as 6 and
    // 7, becomes an access error.
    const uint32_t result = failure.errorIndex == 0                              ? kDropboxNotAuthorized
                            : failure.errorIndex >= 1 && failure.errorIndex <= 5 ? kDropboxInternalLoginError
                                                                                 : kDropboxAccessError;
    // The server's own description wins; the code's standard message only fills in when there is
    // none.
    const QString description =
        failure.description.isEmpty() ? DropboxError::messageForResult(result) : failure.description;
    return {result, DropboxError(result, description)};
}

DropboxOutcome resultForRequestError(const DropboxRequestFailure* failure)
{
    if (!failure)
        return {kDropboxAccessError, errorForDropboxResult(kDropboxAccessError)};
    // A transport error is passed on unchanged and comes before the status, which says nothing
    // when no HTTP answer was received.
    if (failure->transportError)
        return {kDropboxAccessError, failure->transportError};
    // Only 401 and 403 speak against the account's authorization. A 409 whose tags matched no
    // table also ends here, as an access error with the answer's summary as its text.
    const uint32_t result =
        failure->status == 401 || failure->status == 403 ? kDropboxNotAuthorized : kDropboxAccessError;
    const QString description =
        failure->answer.summary.isEmpty() ? DropboxError::messageForResult(result) : failure->answer.summary;
    return {result, DropboxError(result, description)};
}

// Looks up the tag right below "path": "path", "not_found" gives kDropboxWalletNotFound, while an
// unlisted second tag goes on to the general mapping.
DropboxOutcome resultForLookupFailure(const DropboxRequestFailure& failure)
{
    if (isPathFailure(failure)) {
        if (std::optional<DropboxOutcome> row = lookUp(kLookupRows, failure.answer.tags, 1))
            return *row;
    }
    return resultForRequestError(&failure);
}

DropboxOutcome resultForUploadFailure(const DropboxRequestFailure& failure)
{
    if (isPathFailure(failure)) {
        const QStringList& tags = failure.answer.tags;
        // A conflict is told apart one level deeper, at index 2. "path", "conflict", "file" gives
        // kDropboxNewerVersion, the one upload failure that reports a newer cloud version.
        if (tags.size() > 1 && tags[1] == QStringLiteral("conflict")) {
            if (std::optional<DropboxOutcome> row = lookUp(kConflictRows, tags, 2))
                return *row;
            // Reached when the kind of conflict is unlisted or absent, as with just "path",
            // "conflict"; the answer is still known to be a conflict, so it does not fall through
            // to the write table.
            return outcome(kDropboxAccessError, kOtherConflict);
        }
        if (std::optional<DropboxOutcome> row = lookUp(kWriteRows, tags, 1))
            return *row;
    }
    return resultForRequestError(&failure);
}
