#pragma once
#include "synclocations/dropbox/DropboxAccountAccess.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

class DropboxUserClient;
struct DropboxReply;

namespace syncreport {

// One Dropbox account of the set-up as the report asks it.
struct DropboxReportAccount {
    QString accountId;
    QString token;
    QString secret; // "SLT": the credential store keeps the account
    QString name;
};

// Asks one Dropbox account for its e-mail address and for the cloud wallets of its root, both at
// once, through our Dropbox client (an "SLT" account with its credentials from the access's
// store). Each answer arrives once, on this thread, after start returns.
class DropboxAccountQuery : public std::enable_shared_from_this<DropboxAccountQuery> {
public:
    using AccountAnswer = std::function<void(const QString& email)>;
    // The ".cwlt" names sorted, or the failure's text.
    using ListingAnswer = std::function<void(const QStringList& wallets, const std::optional<QString>& error)>;

    static std::shared_ptr<DropboxAccountQuery> make(const DropboxAccountAccess& access,
                                                     const DropboxReportAccount& account);

    // "SLT" for an account of the credential store, else "LLT".
    QString authorizationKind() const;
    void start(AccountAnswer accountAnswer, ListingAnswer listingAnswer);

private:
    DropboxAccountQuery(const DropboxAccountAccess& access, const DropboxReportAccount& account);
    void listPage(const QString& route, const QByteArray& argument);

    DropboxReportAccount m_account;
    std::shared_ptr<DropboxUserClient> m_client;
    QStringList m_wallets;
    ListingAnswer m_listingAnswer;
};

// The report's text of a failed listing.
QString dropboxListingErrorText(const DropboxReply& reply);

} // namespace syncreport
