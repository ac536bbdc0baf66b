/*
 * Sends two independent requests for one Dropbox account, one for its e-mail address and one for
 * the folder listing, and hands each result to its own callback. The listing may take several
 * requests: each page adds its wallet names to the query, and the last one sorts and delivers
 * them. Callbacks of the listing hold a shared pointer to the query, so the caller need not keep
 * it. A failed listing is turned into text by dropboxListingErrorText.
 */
#include "syncui/report/DropboxAccountQuery.h"

#include "synclocations/dropbox/DropboxAnswers.h"
#include "synclocations/dropbox/DropboxApiArgument.h"
#include "synclocations/dropbox/DropboxExchange.h"
#include "synclocations/dropbox/DropboxPath.h"
#include "synclocations/dropbox/DropboxResultMapping.h"
#include "synclocations/dropbox/DropboxUserClient.h"

#include <QTimer>

namespace syncreport {

namespace {

// Compared with an account's secret and also printed as its authorization. The function
// dropboxReportAccount spells the same literal, so the two must change together.
const QString kStoredCredentials = QStringLiteral("SLT");
// The report's own text for a failure that says nothing (its spelling is what support knows).
const QString kNoDescription = QStringLiteral("Drobox error");

} // namespace

// Takes the most specific text there is: a transport error's description first, then the route
// error of a 409, then the request error. An empty description falls back to the general text,
// except after the invalid path prefix.
QString dropboxListingErrorText(const DropboxReply& reply)
{
    if (!reply.failure)
        return kNoDescription;
    const DropboxRequestFailure& failure = *reply.failure;
    if (failure.transportError) {
        const QString description = failure.transportError->localizedDescription();
        return description.isEmpty() ? kNoDescription : description;
    }
    // 409 carries the route's own error; everything else is an error of the request.
    if (failure.status == 409) {
        // Only the first tag decides: tags "path", "not_found" go on to the lookup text, while
        // "other" gives the route error.
        if (failure.answer.tags.isEmpty() || failure.answer.tags[0] != QStringLiteral("path"))
            return QStringLiteral("Dropbox route error");
        const std::optional<ErrorObject> error = resultForLookupFailure(failure).error;
        return QStringLiteral("Dropbox invalid path: ") + (error ? error->localizedDescription() : QString());
    }
    const std::optional<ErrorObject> error = resultForRequestError(&failure).error;
    return error && !error->localizedDescription().isEmpty() ? error->localizedDescription() : kNoDescription;
}

std::shared_ptr<DropboxAccountQuery> DropboxAccountQuery::make(const DropboxAccountAccess& access,
                                                               const DropboxReportAccount& account)
{
    // The constructor is private, which rules out make_shared; the shared pointer is needed for
    // shared_from_this in start and listPage.
    return std::shared_ptr<DropboxAccountQuery>(new DropboxAccountQuery(access, account));
}

// The secret alone chooses how the client is made; the token is used only for other secrets. The
// client can come out null, which start checks.
DropboxAccountQuery::DropboxAccountQuery(const DropboxAccountAccess& access, const DropboxReportAccount& account)
    : m_account(account),
      m_client(account.secret == kStoredCredentials ? DropboxUserClient::forStoredAccount(access, account.accountId)
                                                    : DropboxUserClient::withAccessToken(account.token))
{}

QString DropboxAccountQuery::authorizationKind() const
{
    return m_account.secret == kStoredCredentials ? kStoredCredentials : QStringLiteral("LLT");
}

void DropboxAccountQuery::start(AccountAnswer accountAnswer, ListingAnswer listingAnswer)
{
    // Kept in the query because the listing's answer may come several requests later; the
    // account's answer needs just one callback and travels with it.
    m_listingAnswer = std::move(listingAnswer);
    if (!m_client) {
        // No credentials kept for the account: both questions fail, later, with nothing to say.
        QTimer::singleShot(0, [self = shared_from_this(), accountAnswer] {
            accountAnswer(QString());
            self->m_listingAnswer({}, kNoDescription);
        });
        return;
    }
    // A failure here is passed on as an empty address; only the listing carries an error text.
    m_client->call(QStringLiteral("users/get_current_account"), "null", [accountAnswer](const DropboxReply& reply) {
        const std::optional<DropboxAccount> account = reply.ok() ? readDropboxAccount(reply.body) : std::nullopt;
        accountAnswer(account ? account->email : QString());
    });
    listPage(QStringLiteral("files/list_folder"), dropboxPathArgument(QString()));
}

// Requests one page and, while more remain, calls itself with the new cursor. With two pages, the
// first reply adds its names and asks again, and the second adds its own, sorts the whole list and
// answers once.
void DropboxAccountQuery::listPage(const QString& route, const QByteArray& argument)
{
    m_client->call(route, argument, [self = shared_from_this()](const DropboxReply& reply) {
        const std::optional<DropboxListPage> page = reply.ok() ? readDropboxListPage(reply.body) : std::nullopt;
        // A failure on a later page also ends the listing, and the names gathered so far are not
        // delivered.
        if (!page)
            return self->m_listingAnswer({}, dropboxListingErrorText(reply));
        for (const DropboxMetadata& entry : page->entries) {
            if (isCloudWalletName(entry.name))
                self->m_wallets << entry.name;
        }
        // A root larger than one page goes on at the cursor.
        if (page->hasMore)
            return self->listPage(QStringLiteral("files/list_folder/continue"), dropboxCursorArgument(page->cursor));
        self->m_wallets.sort();
        self->m_listingAnswer(self->m_wallets, std::nullopt);
    });
}

} // namespace syncreport
