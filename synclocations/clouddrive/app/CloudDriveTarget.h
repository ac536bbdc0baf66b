#pragma once
#include "sync/locations/CloudTarget.h"

namespace Sync {
class CloudDriveSyncLocation;
}

// A cloud-drive account as a target: the account id and the refresh token live in the
// sync location, so the run and the windows see the same values. The set-up archive holds the
// token only encrypted with the account kind's keychain key; after Target's three values it holds
// the encrypted token (null when there is none), "revoked", the account id and "email".
class CloudDriveTarget : public CloudTarget {
public:
    QString accountId() const override;
    void setAccountId(const QString& accountId);
    // In plain, in memory only.
    QString refreshToken() const;
    void setRefreshToken(const QString& token);
    bool authorizationRevoked() const override;
    void setAuthorizationRevoked(bool revoked);
    const QString& encryptedToken() const { return m_encryptedToken; }
    QString email() const override { return m_email; }
    void setEmail(const QString& email) override { m_email = email; }
    // The drive's own name, as its location gives it.
    QString serviceName() const override;

    // Takes another target's account id and refresh token (clearing the revoked flag for a new
    // token); false when the other is of another class or nothing changed.
    bool updateFromTarget(const Target& other) override;
    std::shared_ptr<Target> copy() const override;

    // The keychain account of the token's key.
    virtual QString keychainAccount() const = 0;

protected:
    using CloudTarget::CloudTarget;
    Sync::CloudDriveSyncLocation* driveLocation() const;
    void encodeValues(QDataStream& out) const override;
    void decodeValues(QDataStream& in) override;

private:
    // The token as last read from or written to the archive.
    mutable QString m_encryptedToken;
    QString m_email;
};
