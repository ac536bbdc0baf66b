#pragma once
#include "sync/locations/CloudTarget.h"
#include "synclocations/dropbox/DropboxAccountAccess.h"

namespace Sync {
class DropboxSyncLocation;
class TargetClassTable;
} // namespace Sync

// A Dropbox account as a target. Its token, secret, account id and revoked flag live in the sync
// location, so the run and the windows see the same values. The set-up archive holds after
// Target's three values the token and the secret only encrypted with the keychain key of the
// account "Dropbox" (each may be null), "revoked" and "accountId". A value that cannot be
// encrypted keeps its previously stored encrypted form; one that cannot be decrypted reads as
// empty, is written back as it was, and the location's `missingLoginReason` says why for the sync
// log. Its location and that location's wallets reach Dropbox through the account access it was
// made with, which its copies keep.
class DropboxTarget : public CloudTarget {
public:
    static inline const QString keychainAccount = QStringLiteral("Dropbox");

    explicit DropboxTarget(DropboxAccountAccess access);
    DropboxTarget(DropboxAccountAccess access, const QString& dropboxUid, const QString& userToken,
                  const QString& userSecret, const QString& userFriendlyLocationName);

    QString className() const override { return QStringLiteral("DropboxTarget"); }
    Sync::SyncLocationKind kind() const override { return Sync::kLocationDropbox; }
    QString serviceName() const override { return QStringLiteral("Dropbox"); }

    QString userToken() const;
    void setUserToken(const QString& token);
    QString userSecret() const;
    void setUserSecret(const QString& secret);
    void updateUserToken(const QString& token, const QString& secret);
    QString accountId() const override;
    void setAccountId(const QString& accountId);
    bool authorizationRevoked() const override;
    void setAuthorizationRevoked(bool revoked);
    // An account whose credentials the access's store keeps (secret "SLT") has them removed there.
    void unlinkStoredAccount() override;
    const DropboxAccountAccess& access() const { return m_access; }
    const QString& encryptedToken() const { return m_encryptedToken; }
    const QString& encryptedSecret() const { return m_encryptedSecret; }

    // Takes an edited copy's token, secret and revoked mark, so that storing it keeps them.
    bool updateFromTarget(const Target& other) override;
    std::shared_ptr<Target> copy() const override;

protected:
    std::shared_ptr<Target> makeEmpty() const override { return std::make_shared<DropboxTarget>(m_access); }
    void allocSyncLocation() override;
    void encodeValues(QDataStream& out) const override;
    void decodeValues(QDataStream& in) override;

private:
    Sync::DropboxSyncLocation* dropboxLocation() const;

    DropboxAccountAccess m_access;
    // As last read from or written to the archive.
    mutable QString m_encryptedToken;
    mutable QString m_encryptedSecret;
};

// Adds the class to the table, its targets made with the access, with its cloud wallet maker.
void addDropboxTargetClass(Sync::TargetClassTable& table, const DropboxAccountAccess& access);
