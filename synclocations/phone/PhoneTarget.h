#pragma once
#include "base/qt/SecretSealing.h"
#include "sync/locations/Target.h"
#include "synclocations/phone/PhoneFamily.h"
#include "synclocations/phone/PhoneFtpClient.h"
#include "synclocations/phone/PhoneSyncLocation.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <vector>

namespace Sync {
class TargetClassTable;
}

// A paired phone or tablet as the set-up keeps it: its address (host and port), the pairing
// exchange, the device's wallet list and, in its location, the sync log-in. Results are
// SyncSetupError codes. Stored after the base's values as host name, user name, password, then
// "port" and its value; the password sealed with the keyring's key of the family's account by the
// sealing the target is given, marked by a leading line break (the mark alone: a password that could
// not be sealed, so not kept). A target given no sealing never keeps the password.
class PhoneTarget : public Target {
public:
    ~PhoneTarget() override;

    virtual PhoneFamily family() const = 0;
    // The family's set-up client.
    virtual std::unique_ptr<PhoneFtpClient> createFtpClient() const = 0;

    int port() const { return m_port; }
    void setPort(int port) { m_port = port; }
    virtual QString hostName() const { return m_hostName; }
    void setHostName(const QString& hostName) { m_hostName = hostName; }
    // The sync log-in, kept in the location.
    QString userName() const;
    void setUserName(const QString& userName);
    QString password() const;
    void setPassword(const QString& password);

    // Asks the device for a partnership: 0 when it accepted (it now shows an access code), 6 when
    // it did not, or the client's code. The connection stays open for the code.
    uint32_t requestPartnership();
    // Sends the code the user read on the device; on 0 the sync log-in is stored. 6 without a
    // partnership request or for an answer that is not "user password", 8 for a wrong code.
    uint32_t provideAccessCode(const QString& code);
    // Lists the device's wallets; fileList() gives them.
    uint32_t refreshFileList();
    std::optional<QStringList> fileList();
    void disconnect();

    // Takes the other target's log-in when it is of this class: a non-empty user name or password
    // that differs. Whether anything changed.
    bool updateFromTarget(const Target& other);

    // How the password is sealed for the set-up; copies and empty objects of the class get the same.
    const SecretSealing& passwordSealing() const { return m_sealing; }

    std::shared_ptr<Target> copy() const override;
    // A password read in clear, as older versions stored it, is to be stored again sealed.
    bool needsStoringAgain() const override { return m_storedInClear; }

    void setHostNameAndPortForUnitTest(const QString& hostName, int port);
    // An address where no device answers, here and on the held target.
    void screwUpHostNameForUnitTest();

protected:
    PhoneTarget(std::unique_ptr<Sync::PhoneSyncLocation> location, SecretSealing sealing);

    Sync::PhoneSyncLocation* phoneLocation() const;
    void encodeValues(QDataStream& out) const override;
    void decodeValues(QDataStream& in) override;

private:
    // The password's stored form: sealed, or, until it can be sealed, as an older version left it.
    QString storedPassword() const;
    void keepPasswordSealed();
    void reportMissingPassword(const QString& reason);

    SecretSealing m_sealing;
    int m_port = 0;
    QString m_hostName;
    std::unique_ptr<PhoneFtpClient> m_ipc;
    mutable QString m_sealedPassword;
    // The stored form is the sealed mark: followed by the sealed password, or alone when the
    // password could not be kept.
    mutable bool m_sealMarked = false;
    mutable bool m_storedInClear = false;
};

// An iPhone or iPad.
class IPhoneTarget : public PhoneTarget {
public:
    explicit IPhoneTarget(SecretSealing sealing);
    IPhoneTarget(const QString& serviceId, const QString& deviceName, SecretSealing sealing);

    QString className() const override { return QStringLiteral("IPhoneTarget"); }
    Sync::SyncLocationKind kind() const override { return Sync::kLocationIPhone; }
    PhoneFamily family() const override { return PhoneFamily::IPhone; }
    std::unique_ptr<PhoneFtpClient> createFtpClient() const override;

protected:
    std::shared_ptr<Target> makeEmpty() const override { return std::make_shared<IPhoneTarget>(passwordSealing()); }
    void allocSyncLocation() override;
};

// An Android phone or tablet; its socket addresses come from the network announcement and are not
// stored.
class AndroidWirelessTarget : public PhoneTarget {
public:
    explicit AndroidWirelessTarget(SecretSealing sealing);
    AndroidWirelessTarget(const QString& serviceId, const QString& deviceName, SecretSealing sealing);

    QString className() const override { return QStringLiteral("AndroidWirelessTarget"); }
    Sync::SyncLocationKind kind() const override { return Sync::kLocationAndroidWireless; }
    PhoneFamily family() const override { return PhoneFamily::Android; }
    std::unique_ptr<PhoneFtpClient> createFtpClient() const override;

    // The first address that has a text, else the stored host name.
    QString hostName() const override;
    const std::vector<QByteArray>& addresses() const { return m_addresses; }
    void setAddresses(std::vector<QByteArray> addresses) { m_addresses = std::move(addresses); }

    // The announcement's platform: "Android" (none is not).
    static bool isAndroidPlatform(const std::optional<QString>& platform);

protected:
    std::shared_ptr<Target> makeEmpty() const override
    {
        return std::make_shared<AndroidWirelessTarget>(passwordSealing());
    }
    void allocSyncLocation() override;

private:
    std::vector<QByteArray> m_addresses;
};

// Adds the phone target classes to the table; their targets seal the sync password with the sealing.
void addPhoneTargetClasses(Sync::TargetClassTable& table, const SecretSealing& sealing);
