#pragma once
#include "base/qt/SecretSealing.h"
#include "sync/locations/CloudTarget.h"
#include "sync/locations/SyncLocationKinds.h"
#include "sync/locations/Target.h"

#include <QMap>

// Stand-ins for the kinds of location whose own classes live in libraries these tests do not link:
// each is made under the class name the real one has, so the windows treat it as that kind. Their own
// values go into the set-up's archive like the real ones'. The phones and tablets are the real
// classes.
namespace standins {

// The real phone classes (their passwords sealed with the sealing) and the stand-ins for
// "DropboxTarget", "iCloudTarget", "OneDriveTarget" and "GDriveTarget".
Sync::TargetClassTable targetClasses(const SecretSealing& phoneSealing = {});

// What the windows and runs of these tests are handed of the locations: no FTP views, the classes
// above with phones that keep no password.
const SyncLocationKinds& locationKinds();

// The account credentials that the Dropbox stand-in keeps outside the set-up, by account id.
QMap<QString, QString>& dropboxCredentialStore();

// A phone of the class name that refuses wallet names beyond ISO Latin 1, for a refusal of the
// set-up; never stored.
class PhoneTarget : public Target {
public:
    explicit PhoneTarget(const QString& className = QStringLiteral("IPhoneTarget"), const QString& location = {},
                         const QString& name = {});
    QString className() const override { return m_className; }
    Sync::SyncLocationKind kind() const override;
    // The phone apps hold only wallet names of ISO Latin 1.
    bool acceptsWalletFileName(const QString& name) const override;

protected:
    std::shared_ptr<Target> makeEmpty() const override { return std::make_shared<PhoneTarget>(m_className); }

private:
    QString m_className;
};

// A cloud drive, iCloud Drive or Dropbox account.
class CloudAccountTarget : public CloudTarget {
public:
    explicit CloudAccountTarget(const QString& className, const QString& location = {}, const QString& name = {});
    QString className() const override { return m_className; }
    Sync::SyncLocationKind kind() const override;
    QString accountId() const override { return m_accountId; }
    bool authorizationRevoked() const override { return m_revoked; }
    // A Dropbox account whose credentials are in the store ("SLT") forgets them.
    void unlinkStoredAccount() override;

    void setAccountId(const QString& id) { m_accountId = id; }
    void setRevoked(bool revoked) { m_revoked = revoked; }
    void setUserSecret(const QString& secret) { m_userSecret = secret; }
    std::shared_ptr<Target> copy() const override;

protected:
    std::shared_ptr<Target> makeEmpty() const override { return std::make_shared<CloudAccountTarget>(m_className); }
    void encodeValues(QDataStream& out) const override;
    void decodeValues(QDataStream& in) override;

private:
    QString m_className;
    QString m_accountId;
    QString m_userSecret;
    bool m_revoked = false;
};

} // namespace standins
