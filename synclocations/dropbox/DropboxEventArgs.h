/*
 * Carries the outcome of a Dropbox request to the transfer delegate as small value objects. The
 * base holds the result code and an optional error, and the derived classes add what their request
 * answers: an account, wallet names, a revision or a yes or no. The request code builds one object
 * per answer and passes it by const reference, so a delegate that needs the data later must copy
 * it.
 */
#pragma once
#include "base/qt/ErrorObject.h"
#include "synclocations/dropbox/DropboxAccountInfo.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>

// The end of a Dropbox request as its delegate receives it: the result code (DropboxResult) and,
// for failures, the error object.
class EventArgs {
public:
    // Code and error are stored as given, with no check that they agree, so the caller must pass a
    // matching pair.
    explicit EventArgs(uint32_t result, std::optional<ErrorObject> error = std::nullopt)
        : m_result(result), m_error(std::move(error))
    {}
    virtual ~EventArgs() = default;

    uint32_t result() const { return m_result; }
    // Judge success by result(), not by this: an existence check that finds nothing reports
    // success and still carries the lookup error.
    const std::optional<ErrorObject>& error() const { return m_error; }

private:
    uint32_t m_result;
    std::optional<ErrorObject> m_error;
};

class LoginCompletedEventArgs : public EventArgs {
public:
    // On failure the transfer code passes a default-built account here, so read accountInfo() only
    // after checking the result.
    LoginCompletedEventArgs(DropboxAccountInfo accountInfo, uint32_t result,
                            std::optional<ErrorObject> error = std::nullopt)
        : EventArgs(result, std::move(error)), m_accountInfo(std::move(accountInfo))
    {}
    const DropboxAccountInfo& accountInfo() const { return m_accountInfo; }

private:
    DropboxAccountInfo m_accountInfo;
};

// Adds nothing to its base; the separate type lets the authorization check have a delegate method
// and call constant of its own.
class AuthorizationCheckCompletedEventArgs : public LoginCompletedEventArgs {
public:
    using LoginCompletedEventArgs::LoginCompletedEventArgs;
};

class GetDropboxCloudWalletsCompletedEventArgs : public EventArgs {
public:
    // A listing that fails part-way arrives with an empty list, not with the names found so far.
    GetDropboxCloudWalletsCompletedEventArgs(uint32_t result, QStringList wallets,
                                             std::optional<ErrorObject> error = std::nullopt)
        : EventArgs(result, std::move(error)), m_wallets(std::move(wallets))
    {}
    const QStringList& dropboxCloudWallets() const { return m_wallets; }

private:
    QStringList m_wallets;
};

// The answers that carry a file revision.
class RevisionEventArgs : public EventArgs {
public:
    // The revision is empty on failure, and also after a successful transfer whose metadata could
    // not be read.
    RevisionEventArgs(uint32_t result, QString revision, std::optional<ErrorObject> error = std::nullopt)
        : EventArgs(result, std::move(error)), m_revision(std::move(revision))
    {}
    const QString& revision() const { return m_revision; }

protected:
    // Protected rather than private because the download and upload answers replace it in
    // setRevision.
    QString m_revision;
};

class DownloadWalletCompletedEventArgs : public RevisionEventArgs {
public:
    using RevisionEventArgs::RevisionEventArgs;
    void setRevision(QString revision) { m_revision = std::move(revision); }
};

class UploadWalletCompletedEventArgs : public RevisionEventArgs {
public:
    using RevisionEventArgs::RevisionEventArgs;
    void setRevision(QString revision) { m_revision = std::move(revision); }
};

class GetWalletRevisionCompletedEventArgs : public RevisionEventArgs {
public:
    using RevisionEventArgs::RevisionEventArgs;
};

class DoesWalletExistCompletedEventArgs : public EventArgs {
public:
    // A false `exists` means absence only together with a success code; a failed lookup passes
    // false as well.
    DoesWalletExistCompletedEventArgs(uint32_t result, bool exists, std::optional<ErrorObject> error = std::nullopt)
        : EventArgs(result, std::move(error)), m_exists(exists)
    {}
    bool walletExists() const { return m_exists; }

private:
    bool m_exists;
};

// A display name answer; no request of the client produces it, the set-up window's delegate
// protocol names it.
class RequestDisplayNameCompletedEventArgs {
public:
    explicit RequestDisplayNameCompletedEventArgs(QString displayName) : m_displayName(std::move(displayName)) {}
    const QString& displayName() const { return m_displayName; }

private:
    QString m_displayName;
};
