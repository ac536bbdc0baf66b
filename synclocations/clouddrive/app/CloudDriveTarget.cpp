/*
 * Presents a drive's sync location as an account of the windows. The account id, the refresh token
 * and the revoked flag are read from and written to the location on each call, while the sealed
 * token and the email are kept here. Saving seals the location's current token first and then
 * writes the values; loading reads them in the same order, unseals the token and hands the plain
 * values to the location.
 */
#include "synclocations/clouddrive/app/CloudDriveTarget.h"

#include "rest/SecretText.h"
#include "sync/log/SyncDebugLog.h"
#include "synclocations/clouddrive/CloudDriveSyncLocation.h"
#include "synclocations/clouddrive/app/TokenSealing.h"

Sync::CloudDriveSyncLocation* CloudDriveTarget::driveLocation() const
{
    // The cast is unchecked, so a derived target must be constructed with a location that is a
    // CloudDriveSyncLocation.
    return static_cast<Sync::CloudDriveSyncLocation*>(syncLocation());
}

QString CloudDriveTarget::accountId() const { return QString::fromStdWString(driveLocation()->getAccountId()); }

void CloudDriveTarget::setAccountId(const QString& accountId)
{
    driveLocation()->setAccountId(accountId.toStdWString().c_str());
}

QString CloudDriveTarget::refreshToken() const { return QString::fromStdWString(driveLocation()->getRefreshToken()); }

void CloudDriveTarget::setRefreshToken(const QString& token)
{
    // The SecretText is a temporary that lives until this statement ends, so the pointer is good
    // only during the call.
    driveLocation()->setRefreshToken(cpprestlib::SecretText(token.toStdWString()).c_str());
}

bool CloudDriveTarget::authorizationRevoked() const { return driveLocation()->getAuthorizationRevoked(); }

void CloudDriveTarget::setAuthorizationRevoked(bool revoked) { driveLocation()->setAuthorizationRevoked(revoked); }

QString CloudDriveTarget::serviceName() const { return QString::fromWCharArray(driveLocation()->serviceName()); }

bool CloudDriveTarget::updateFromTarget(const Target& other)
{
    const auto* edited = dynamic_cast<const CloudDriveTarget*>(&other);
    // The kind is compared besides the class, so that one drive's token never lands in another
    // drive's location.
    if (!edited || edited->kind() != kind())
        return false;
    const CloudDriveTarget& drive = *edited;
    bool changed = false;
    if (drive.accountId() != accountId()) {
        setAccountId(drive.accountId());
        changed = true;
    }
    if (drive.refreshToken() != refreshToken()) {
        setRefreshToken(drive.refreshToken());
        // The flag told of the token just replaced. When only the account id differs, the flag
        // stays as it was.
        setAuthorizationRevoked(false);
        changed = true;
    }
    return changed;
}

std::shared_ptr<Target> CloudDriveTarget::copy() const
{
    std::shared_ptr<Target> result = Target::copy();
    auto* drive = static_cast<CloudDriveTarget*>(result.get());
    // The copy needs the sealed token as well: if the keychain fails when the copy is saved, this
    // is what gets written.
    drive->m_encryptedToken = m_encryptedToken;
    drive->m_email = m_email;
    return result;
}

void CloudDriveTarget::encodeValues(QDataStream& out) const
{
    QString token = refreshToken();
    // With no token in memory the sealed text is left alone, so a token that could not be unsealed
    // on loading is written back unchanged.
    if (!token.isEmpty()) {
        ErrorObject error;
        const QString sealed = tokenSealing().encrypt(token, keychainAccount(), &error);
        // A passing keychain failure must not log the account out for good: the token stored
        // before stays.
        if (sealed.isNull())
            Sync::debugLog(
                "Sync",
                ("The refresh token could not be encrypted: " + error.localizedDescription()).toUtf8().constData());
        else
            m_encryptedToken = sealed;
    }
    token.fill(QChar(0));
    Target::encodeValues(out);
    // QDataStream keeps no field names, so the order and types here must match those in
    // decodeValues().
    out << m_encryptedToken << authorizationRevoked() << accountId() << m_email;
}

void CloudDriveTarget::decodeValues(QDataStream& in)
{
    Target::decodeValues(in);
    bool revoked = false;
    QString account;
    in >> m_encryptedToken >> revoked >> account >> m_email;
    QString token;
    std::optional<ErrorObject> unreadable;
    if (!m_encryptedToken.isEmpty()) {
        ErrorObject error;
        token = tokenSealing().decrypt(m_encryptedToken, keychainAccount(), &error);
        // The sealed token stays stored; the sync that cannot sign in without it says why.
        if (token.isNull())
            unreadable = error;
    }
    setUnreadableSignIn(unreadable);
    // The token is null here when none was stored or unsealing failed; the location then gets an
    // empty one.
    setRefreshToken(token);
    token.fill(QChar(0));
    setAuthorizationRevoked(revoked);
    setAccountId(account);
}
