/*
 * Holds a Dropbox account's sign-in inside the sync location that the target owns, and moves it to
 * and from the set-up archive in sealed form. The accessors pass straight through to the location,
 * converting between QString and wide strings, so no second plain copy has to be kept in step.
 * Encoding seals the current values and remembers the sealed text in two mutable members; decoding
 * fills those members, opens them and hands the plain result to the location. The registration at
 * the end lets a class table make empty targets for loading and cloud wallets for a loaded target.
 */
#include "synclocations/dropbox/app/DropboxTarget.h"

#include "sync/locations/TargetClassTable.h"
#include "sync/log/SyncDebugLog.h"
#include "synclocations/clouddrive/app/TokenSealing.h"
#include "synclocations/dropbox/DropboxFileTransfer2.h"
#include "synclocations/dropbox/DropboxSyncLocation.h"
#include "synclocations/dropbox/app/DropboxCloudWallet.h"

#include <QFileInfo>

namespace {

std::wstring wide(const QString& text) { return text.toStdWString(); }

// The sealed form of a plain value; on a failure the previously stored one, so that a passing
// keychain failure never loses the stored credentials.
QString sealed(const QString& plain, const QString& previous, const char* what)
{
    // Failure is recognised by the null string that encrypt returns; the error object is only read
    // for the log text.
    ErrorObject error;
    const QString sealedText = tokenSealing().encrypt(plain, DropboxTarget::keychainAccount, &error);
    if (!sealedText.isNull())
        return sealedText;
    Sync::debugLog("Sync", (QStringLiteral("The Dropbox %1 could not be encrypted: ").arg(QLatin1String(what)) +
                            error.localizedDescription())
                               .toUtf8()
                               .constData());
    return previous;
}

// The plain value of a sealed one; null when the keyring cannot give it back, and `error` says why.
QString opened(const QString& encrypted, ErrorObject& error)
{
    // Nothing stored is not a failure: the keyring is not asked and `error` stays untouched. The
    // caller tells the two kinds of null apart by looking at the sealed value again.
    if (encrypted.isEmpty())
        return QString();
    return tokenSealing().decrypt(encrypted, DropboxTarget::keychainAccount, &error);
}

} // namespace

// The access has to be in m_access before the body runs, because allocSyncLocation builds the
// bridge table from it.
DropboxTarget::DropboxTarget(DropboxAccountAccess access) : m_access(std::move(access)) { allocSyncLocation(); }

// The base is initialised before m_access, so the bridge table copies `access` before it is moved
// from; building the table in a later step would hand it an emptied access.
DropboxTarget::DropboxTarget(DropboxAccountAccess access, const QString& dropboxUid, const QString& userToken,
                             const QString& userSecret, const QString& userFriendlyLocationName)
    : CloudTarget(std::make_unique<Sync::DropboxSyncLocation>(
          wide(userFriendlyLocationName).c_str(), wide(dropboxUid).c_str(), wide(userToken).c_str(),
          wide(userSecret).c_str(), wide(dropboxUid).c_str(), Sync::DropboxBridgeTable(access))),
      m_access(std::move(access))
{}

// The unchecked cast rests on both constructors and allocSyncLocation creating exactly this
// location type.
Sync::DropboxSyncLocation* DropboxTarget::dropboxLocation() const
{
    return static_cast<Sync::DropboxSyncLocation*>(syncLocation());
}

// An existing location is kept, so calling this again does not wipe the credentials it holds.
void DropboxTarget::allocSyncLocation()
{
    if (!m_syncLocation)
        m_syncLocation = std::make_unique<Sync::DropboxSyncLocation>(nullptr, nullptr, nullptr, nullptr, nullptr,
                                                                     Sync::DropboxBridgeTable(m_access));
}

QString DropboxTarget::userToken() const { return QString::fromStdWString(dropboxLocation()->accessToken()); }
void DropboxTarget::setUserToken(const QString& token) { dropboxLocation()->setAccessToken(wide(token).c_str()); }
QString DropboxTarget::userSecret() const { return QString::fromStdWString(dropboxLocation()->tokenSecret()); }
void DropboxTarget::setUserSecret(const QString& secret) { dropboxLocation()->setTokenSecret(wide(secret).c_str()); }

void DropboxTarget::updateUserToken(const QString& token, const QString& secret)
{
    setUserToken(token);
    setUserSecret(secret);
}

QString DropboxTarget::accountId() const { return QString::fromStdWString(dropboxLocation()->accountId()); }
void DropboxTarget::setAccountId(const QString& accountId) { dropboxLocation()->setAccountId(wide(accountId).c_str()); }
bool DropboxTarget::authorizationRevoked() const { return dropboxLocation()->authorizationRevoked(); }
void DropboxTarget::setAuthorizationRevoked(bool revoked) { dropboxLocation()->setAuthorizationRevoked(revoked); }

// Returns true only if at least one value differed and was taken over. The account id is not
// compared or copied, and a target of another class changes nothing.
bool DropboxTarget::updateFromTarget(const Target& other)
{
    const auto* edited = dynamic_cast<const DropboxTarget*>(&other);
    if (!edited)
        return false;
    bool changed = false;
    if (edited->userToken() != userToken()) {
        setUserToken(edited->userToken());
        changed = true;
    }
    if (edited->userSecret() != userSecret()) {
        setUserSecret(edited->userSecret());
        changed = true;
    }
    if (edited->authorizationRevoked() != authorizationRevoked()) {
        setAuthorizationRevoked(edited->authorizationRevoked());
        changed = true;
    }
    return changed;
}

// Any other secret means there is nothing to remove from the store, and the call does nothing. The
// target's own values stay as they are in both cases.
void DropboxTarget::unlinkStoredAccount()
{
    if (userSecret() == QLatin1String("SLT"))
        DropboxFileTransfer2::unlinkAccountWithToken(m_access, accountId());
}

// When the keyring was locked, the plain values are empty and the sealed texts are all that is
// left of the credentials. They are handed over explicitly so that storing the copy still writes
// them back.
std::shared_ptr<Target> DropboxTarget::copy() const
{
    std::shared_ptr<Target> result = Target::copy();
    auto* dropbox = static_cast<DropboxTarget*>(result.get());
    dropbox->m_encryptedToken = m_encryptedToken;
    dropbox->m_encryptedSecret = m_encryptedSecret;
    return result;
}

// An empty plain value may only mean that it could not be opened, so its sealed form is kept. The
// exception is a secret that is empty beside a token that is not: the account then really has
// none, and the old sealed secret is dropped. With token "" and secret "SLT" the sealed token
// stays as it was and the secret is sealed anew.
void DropboxTarget::encodeValues(QDataStream& out) const
{
    QString token = userToken();
    QString secret = userSecret();
    if (!token.isEmpty())
        m_encryptedToken = sealed(token, m_encryptedToken, "token");
    if (!secret.isEmpty())
        m_encryptedSecret = sealed(secret, m_encryptedSecret, "secret");
    else if (!token.isEmpty())
        m_encryptedSecret = QString();
    // Wipes these local plain copies before their memory is released; the location keeps its own.
    token.fill(QChar(0));
    secret.fill(QChar(0));
    // The order is the archive format: the base values first, then these four, just as
    // decodeValues reads them. Changing the order or a type here makes stored set-ups unreadable.
    Target::encodeValues(out);
    out << m_encryptedToken << m_encryptedSecret << authorizationRevoked() << accountId();
}

void DropboxTarget::decodeValues(QDataStream& in)
{
    Target::decodeValues(in);
    bool revoked = false;
    QString account;
    in >> m_encryptedToken >> m_encryptedSecret >> revoked >> account;
    // One error object serves both calls. It is passed on only if a null plain value meets a
    // non-empty sealed one, so an account that never stored a token is not reported as unreadable.
    ErrorObject error;
    QString token = opened(m_encryptedToken, error);
    QString secret = opened(m_encryptedSecret, error);
    // The sealed values stay stored; the sync that cannot sign in without them says why.
    const bool unreadable =
        (token.isNull() && !m_encryptedToken.isEmpty()) || (secret.isNull() && !m_encryptedSecret.isEmpty());
    setUnreadableSignIn(unreadable ? std::optional(error) : std::nullopt);
    updateUserToken(token, secret);
    token.fill(QChar(0));
    secret.fill(QChar(0));
    setAuthorizationRevoked(revoked);
    setAccountId(account);
}

namespace {

// The account keeps the wallet under the wallet's file name.
std::shared_ptr<CloudWalletProtocol> cloudWalletAt(const Target& target, const QString& walletPath,
                                                   const Sync::CloudDriveCacheMakers&)
{
    // Another class of target gets no wallet. Of the path only the last part counts:
    // "/docs/Home.wlt" becomes "Home.wlt".
    const auto* dropbox = dynamic_cast<const DropboxTarget*>(&target);
    if (!dropbox)
        return nullptr;
    return DropboxCloudWallet::create(dropbox->access(), dropbox->location(), dropbox->userToken(),
                                      dropbox->userSecret(), QFileInfo(walletPath).fileName());
}

} // namespace

// The maker keeps its own copy of the access, because the table may call it after the caller's
// reference has ended. The name equals what className() returns, and the two have to change
// together.
void addDropboxTargetClass(Sync::TargetClassTable& table, const DropboxAccountAccess& access)
{
    table.add(
        QStringLiteral("DropboxTarget"),
        [access] { return std::shared_ptr<Target>(std::make_shared<DropboxTarget>(access)); }, cloudWalletAt);
}
