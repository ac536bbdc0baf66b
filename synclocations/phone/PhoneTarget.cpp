#include "synclocations/phone/PhoneTarget.h"

#include "base/qt/KeyringAdvice.h"
#include "sync/locations/TargetClassTable.h"
#include "sync/log/SyncDebugLog.h"
#include "sync/setup/SyncSetupError.h"
#include "synclocations/phone/PhoneSyncLocation.h"
#include "synclocations/phone/SocketAddressText.h"

#include <QCoreApplication>

namespace {

constexpr uint32_t kSetupSucceeded = SyncSetupError::kSuccess;
constexpr uint32_t kUnexpectedResponse = SyncSetupError::kUnexpectedDeviceResponse;
constexpr uint32_t kSetupWrongAccessCode = SyncSetupError::kWrongAccessCode;

const QString kPortKey = QStringLiteral("port");
// A stored password that begins with a line break is sealed: the device's FTP answer that carries
// a password cannot hold one.
constexpr QChar kSealedMark = u'\n';

void wipe(QString& text)
{
    if (!text.isEmpty() && text.isDetached())
        text.fill(QChar(0));
    text.clear();
}

} // namespace

PhoneTarget::PhoneTarget(std::unique_ptr<Sync::PhoneSyncLocation> location, SecretSealing sealing)
    : Target(std::move(location)), m_sealing(std::move(sealing))
{}

PhoneTarget::~PhoneTarget() { disconnect(); }

Sync::PhoneSyncLocation* PhoneTarget::phoneLocation() const
{
    return static_cast<Sync::PhoneSyncLocation*>(m_syncLocation.get());
}

QString PhoneTarget::userName() const
{
    return phoneLocation() ? QString::fromStdWString(phoneLocation()->getUser()) : QString();
}

void PhoneTarget::setUserName(const QString& userName)
{
    if (phoneLocation())
        phoneLocation()->setUser(userName.toStdWString().c_str());
}

QString PhoneTarget::password() const
{
    return phoneLocation() ? QString::fromStdWString(phoneLocation()->getPassword()) : QString();
}

void PhoneTarget::setPassword(const QString& password)
{
    if (!phoneLocation())
        return;
    phoneLocation()->setPassword(password.toStdWString().c_str());
    if (!password.isEmpty())
        phoneLocation()->setMissingLoginReason({});
}

uint32_t PhoneTarget::requestPartnership()
{
    m_ipc = createFtpClient();
    if (const uint32_t code = m_ipc->connect(hostName(), m_port))
        return code;
    m_ipc->addHeader(QStringLiteral("SITE REQUESTPARTNERSHIP"));
    if (const uint32_t code = m_ipc->perform())
        return code;
    return m_ipc->iphoneResponse() == DeviceResponse::PartnershipAccepted ? kSetupSucceeded : kUnexpectedResponse;
}

uint32_t PhoneTarget::provideAccessCode(const QString& code)
{
    // Without a partnership request nothing is sent.
    if (!m_ipc)
        return kUnexpectedResponse;
    m_ipc->addHeader(QStringLiteral("SITE ACCESSCODE %1").arg(code));
    if (const uint32_t result = m_ipc->perform())
        return result;
    if (m_ipc->iphoneResponse() == DeviceResponse::AccessCodeRefused)
        return kSetupWrongAccessCode;
    if (!m_ipc->accessCodeResponse())
        return kUnexpectedResponse;
    const QStringList parts = m_ipc->accessCodeResponse()->split(QLatin1Char(' '));
    if (parts.size() != 2)
        return kUnexpectedResponse;
    setUserName(parts[0]);
    setPassword(parts[1]);
    return kSetupSucceeded;
}

uint32_t PhoneTarget::refreshFileList()
{
    if (!m_ipc) {
        m_ipc = createFtpClient();
        m_ipc->connect(hostName(), m_port);
    }
    return m_ipc->perform();
}

std::optional<QStringList> PhoneTarget::fileList() { return m_ipc ? m_ipc->fileList() : std::nullopt; }

void PhoneTarget::disconnect()
{
    if (m_ipc)
        m_ipc->disconnect();
    m_ipc.reset();
}

bool PhoneTarget::updateFromTarget(const Target& other)
{
    const auto* edited = dynamic_cast<const PhoneTarget*>(&other);
    if (!edited || edited->kind() != kind())
        return false;
    const PhoneTarget& phone = *edited;
    bool changed = false;
    if (!phone.userName().isEmpty() && phone.userName() != userName()) {
        setUserName(phone.userName());
        changed = true;
    }
    if (!phone.password().isEmpty() && phone.password() != password()) {
        setPassword(phone.password());
        changed = true;
    }
    return changed;
}

std::shared_ptr<Target> PhoneTarget::copy() const
{
    std::shared_ptr<Target> result = Target::copy();
    auto* phone = static_cast<PhoneTarget*>(result.get());
    phone->m_port = m_port;
    phone->m_hostName = m_hostName;
    phone->m_sealedPassword = m_sealedPassword;
    phone->m_sealMarked = m_sealMarked;
    phone->m_storedInClear = m_storedInClear;
    return result;
}

void PhoneTarget::setHostNameAndPortForUnitTest(const QString& hostName, int port)
{
    m_hostName = hostName;
    m_port = port;
}

void PhoneTarget::screwUpHostNameForUnitTest()
{
    m_hostName = QStringLiteral("100.0.0.0");
    if (const std::shared_ptr<Target> held = onTargetLinksArray())
        static_cast<PhoneTarget&>(*held).m_hostName = m_hostName;
}

// The password is stored sealed, never in clear. When it cannot be sealed (no keyring) the sealed
// form stored before stays, or the mark alone says that a password was not kept; a password an
// older version stored in clear stays so until it can be sealed, rather than be lost. A sealed form
// the keyring could not open when it was read stays as it is, for when the keyring is back.
QString PhoneTarget::storedPassword() const
{
    // Not opened since it was read: stored as it was, without asking the keyring.
    if (phoneLocation() && phoneLocation()->isPasswordSealed())
        return kSealedMark + m_sealedPassword;
    QString plain = password();
    if (plain.isEmpty()) {
        m_storedInClear = false;
        return m_sealMarked ? kSealedMark + m_sealedPassword : QString();
    }
    ErrorObject error;
    const QString sealed = m_sealing.encrypt ? m_sealing.encrypt(plain, serviceName(), &error) : QString();
    if (!sealed.isNull()) {
        m_sealedPassword = sealed;
        m_sealMarked = true;
        m_storedInClear = false;
    } else {
        const QString why = m_sealing.encrypt ? error.localizedDescription() : QStringLiteral("there is no keyring");
        Sync::debugLog("Sync", ("The phone's sync password could not be sealed: " + why).toUtf8().constData());
    }
    if (m_storedInClear)
        return plain;
    wipe(plain);
    m_sealMarked = true;
    return kSealedMark + m_sealedPassword;
}

// The password stays sealed in the location until the log-in needs it; when the keyring cannot give
// it then, the log-in lacks it and the location says why for the sync log.
void PhoneTarget::keepPasswordSealed()
{
    const QString what = QCoreApplication::translate("PhoneTarget", "the sync password of the device %1")
                             .arg(QString::fromStdWString(phoneLocation() ? phoneLocation()->getName() : L""));
    if (m_sealedPassword.isEmpty()) {
        setPassword(QString());
        reportMissingPassword(KeyringAdvice::notKeptForSync(what));
        return;
    }
    if (!phoneLocation())
        return;
    phoneLocation()->setSealedPassword(
        [sealing = m_sealing, sealed = m_sealedPassword, account = serviceName(), what](Sync::SyncLocation& location) {
            ErrorObject error(QStringLiteral("SecretSealing"), 0,
                              {{ErrorObject::localizedDescriptionKey, QStringLiteral("there is no keyring")}});
            QString plain = sealing.decrypt ? sealing.decrypt(sealed, account, &error) : QString();
            if (plain.isNull()) {
                location.setMissingLoginReason(KeyringAdvice::notReadableForSync(what, error).toStdWString());
                return std::wstring();
            }
            location.setMissingLoginReason({});
            std::wstring opened = plain.toStdWString();
            wipe(plain);
            return opened;
        });
}

void PhoneTarget::reportMissingPassword(const QString& reason)
{
    if (phoneLocation())
        phoneLocation()->setMissingLoginReason(reason.toStdWString());
}

void PhoneTarget::encodeValues(QDataStream& out) const
{
    Target::encodeValues(out);
    QString stored = storedPassword();
    out << m_hostName << userName() << stored << kPortKey << static_cast<qint64>(m_port);
    wipe(stored);
}

void PhoneTarget::decodeValues(QDataStream& in)
{
    Target::decodeValues(in);
    QString userName, stored, key;
    qint64 port = 0;
    in >> m_hostName >> userName >> stored >> key >> port;
    if (key != kPortKey) {
        in.setStatus(QDataStream::ReadCorruptData);
        return;
    }
    setUserName(userName);
    if (stored.startsWith(kSealedMark)) {
        m_sealedPassword = stored.mid(1);
        m_sealMarked = true;
        keepPasswordSealed();
    } else {
        // Stored in clear by an older version: sealed when the set-up is stored again.
        m_sealMarked = false;
        m_storedInClear = !stored.isEmpty();
        setPassword(stored);
    }
    wipe(stored);
    m_port = static_cast<int>(port);
}

IPhoneTarget::IPhoneTarget(SecretSealing sealing) : PhoneTarget(nullptr, std::move(sealing)) {}

IPhoneTarget::IPhoneTarget(const QString& serviceId, const QString& deviceName, SecretSealing sealing)
    : PhoneTarget(std::make_unique<Sync::iPhoneSyncLocation>(deviceName.toStdWString().c_str(),
                                                             serviceId.toStdWString().c_str()),
                  std::move(sealing))
{}

std::unique_ptr<PhoneFtpClient> IPhoneTarget::createFtpClient() const { return std::make_unique<IPhoneFtpClient>(); }

void IPhoneTarget::allocSyncLocation()
{
    if (!m_syncLocation)
        m_syncLocation = std::make_unique<Sync::iPhoneSyncLocation>(nullptr, nullptr);
}

AndroidWirelessTarget::AndroidWirelessTarget(SecretSealing sealing) : PhoneTarget(nullptr, std::move(sealing)) {}

AndroidWirelessTarget::AndroidWirelessTarget(const QString& serviceId, const QString& deviceName, SecretSealing sealing)
    : PhoneTarget(std::make_unique<Sync::AndroidWirelessSyncLocation>(deviceName.toStdWString().c_str(),
                                                                      serviceId.toStdWString().c_str()),
                  std::move(sealing))
{}

std::unique_ptr<PhoneFtpClient> AndroidWirelessTarget::createFtpClient() const
{
    return std::make_unique<AndroidFtpClient>();
}

void AndroidWirelessTarget::allocSyncLocation()
{
    if (!m_syncLocation)
        m_syncLocation = std::make_unique<Sync::AndroidWirelessSyncLocation>(nullptr, nullptr);
}

QString AndroidWirelessTarget::hostName() const
{
    for (const QByteArray& address : m_addresses)
        if (const std::optional<QString> text = ipAddressStringFromSocketAddress(address))
            return *text;
    return PhoneTarget::hostName();
}

bool AndroidWirelessTarget::isAndroidPlatform(const std::optional<QString>& platform)
{
    return platform && *platform == QLatin1String("Android");
}

void addPhoneTargetClasses(Sync::TargetClassTable& table, const SecretSealing& sealing)
{
    table.add(QStringLiteral("IPhoneTarget"), [sealing] { return std::make_shared<IPhoneTarget>(sealing); });
    table.add(QStringLiteral("AndroidWirelessTarget"),
              [sealing] { return std::make_shared<AndroidWirelessTarget>(sealing); });
}
