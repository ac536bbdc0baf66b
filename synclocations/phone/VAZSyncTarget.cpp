#include "synclocations/phone/VAZSyncTarget.h"

#include "sync/SyncSetupError.h"
#include "sync/TargetClasses.h"
#include "synclocations/phone/SocketAddressText.h"
#include "synclocations/phone/VAZSyncLocation.h"

namespace {

constexpr uint32_t kSuccess = SyncSetupError::kSuccess;
constexpr uint32_t kUnexpectedResponse = SyncSetupError::kUnexpectedDeviceResponse;
constexpr uint32_t kWrongAccessCode = SyncSetupError::kWrongAccessCode;

const QString kPortKey = QStringLiteral("port");

} // namespace

VAZSyncTarget::VAZSyncTarget(std::unique_ptr<Sync::VAZSyncLocation> location) : Target(std::move(location)) {}

VAZSyncTarget::~VAZSyncTarget() { disconnect(); }

Sync::VAZSyncLocation* VAZSyncTarget::phoneLocation() const
{
    return static_cast<Sync::VAZSyncLocation*>(m_syncLocation.get());
}

QString VAZSyncTarget::userName() const
{
    return phoneLocation() ? QString::fromStdWString(phoneLocation()->getUser()) : QString();
}

void VAZSyncTarget::setUserName(const QString& userName)
{
    if (phoneLocation())
        phoneLocation()->setUser(userName.toStdWString().c_str());
}

QString VAZSyncTarget::password() const
{
    return phoneLocation() ? QString::fromStdWString(phoneLocation()->getPassword()) : QString();
}

void VAZSyncTarget::setPassword(const QString& password)
{
    if (phoneLocation())
        phoneLocation()->setPassword(password.toStdWString().c_str());
}

uint32_t VAZSyncTarget::requestPartnership()
{
    m_ipc = createFtpClient();
    if (const uint32_t code = m_ipc->connect(hostName(), m_port))
        return code;
    m_ipc->addHeader(QStringLiteral("SITE REQUESTPARTNERSHIP"));
    if (const uint32_t code = m_ipc->perform())
        return code;
    return m_ipc->iphoneResponse() == DeviceResponse::PartnershipAccepted ? kSuccess : kUnexpectedResponse;
}

uint32_t VAZSyncTarget::provideAccessCode(const QString& code)
{
    // Without a partnership request nothing is sent.
    if (!m_ipc)
        return kUnexpectedResponse;
    m_ipc->addHeader(QStringLiteral("SITE ACCESSCODE %1").arg(code));
    if (const uint32_t result = m_ipc->perform())
        return result;
    if (m_ipc->iphoneResponse() == DeviceResponse::AccessCodeRefused)
        return kWrongAccessCode;
    if (!m_ipc->accessCodeResponse())
        return kUnexpectedResponse;
    const QStringList parts = m_ipc->accessCodeResponse()->split(QLatin1Char(' '));
    if (parts.size() != 2)
        return kUnexpectedResponse;
    setUserName(parts[0]);
    setPassword(parts[1]);
    return kSuccess;
}

uint32_t VAZSyncTarget::refreshFileList()
{
    if (!m_ipc) {
        m_ipc = createFtpClient();
        m_ipc->connect(hostName(), m_port);
    }
    return m_ipc->perform();
}

std::optional<QStringList> VAZSyncTarget::fileList() { return m_ipc ? m_ipc->fileList() : std::nullopt; }

void VAZSyncTarget::disconnect()
{
    if (m_ipc)
        m_ipc->disconnect();
    m_ipc.reset();
}

bool VAZSyncTarget::updateFromTarget(const Target& other)
{
    if (!other.isKindOfClass(className()))
        return false;
    const auto& phone = static_cast<const VAZSyncTarget&>(other);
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

std::shared_ptr<Target> VAZSyncTarget::copy() const
{
    std::shared_ptr<Target> result = Target::copy();
    auto* phone = static_cast<VAZSyncTarget*>(result.get());
    phone->m_port = m_port;
    phone->m_hostName = m_hostName;
    return result;
}

void VAZSyncTarget::setHostNameAndPortForUnitTest(const QString& hostName, int port)
{
    m_hostName = hostName;
    m_port = port;
}

void VAZSyncTarget::screwUpHostNameForUnitTest()
{
    m_hostName = QStringLiteral("100.0.0.0");
    if (const std::shared_ptr<Target> held = onTargetLinksArray())
        static_cast<VAZSyncTarget&>(*held).m_hostName = m_hostName;
}

void VAZSyncTarget::encodeValues(QDataStream& out) const
{
    Target::encodeValues(out);
    out << m_hostName << userName() << password() << kPortKey << static_cast<qint64>(m_port);
}

void VAZSyncTarget::decodeValues(QDataStream& in)
{
    Target::decodeValues(in);
    QString userName, password, key;
    qint64 port = 0;
    in >> m_hostName >> userName >> password >> key >> port;
    if (key != kPortKey) {
        in.setStatus(QDataStream::ReadCorruptData);
        return;
    }
    setUserName(userName);
    setPassword(password);
    m_port = static_cast<int>(port);
}

IPhoneTarget::IPhoneTarget(const QString& serviceId, const QString& deviceName)
    : VAZSyncTarget(std::make_unique<Sync::iPhoneSyncLocation>(deviceName.toStdWString().c_str(),
                                                               serviceId.toStdWString().c_str()))
{}

std::unique_ptr<VAZSyncFtpClient> IPhoneTarget::createFtpClient() const { return std::make_unique<IPhoneFtpClient>(); }

void IPhoneTarget::allocSyncLocation()
{
    if (!m_syncLocation)
        m_syncLocation = std::make_unique<Sync::iPhoneSyncLocation>(nullptr, nullptr);
}

AndroidWirelessTarget::AndroidWirelessTarget(const QString& serviceId, const QString& deviceName)
    : VAZSyncTarget(std::make_unique<Sync::AndroidWirelessSyncLocation>(deviceName.toStdWString().c_str(),
                                                                        serviceId.toStdWString().c_str()))
{}

std::unique_ptr<VAZSyncFtpClient> AndroidWirelessTarget::createFtpClient() const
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
    return VAZSyncTarget::hostName();
}

bool AndroidWirelessTarget::isAndroidPlatform(const std::optional<QString>& platform)
{
    return platform && *platform == QLatin1String("Android");
}

void registerPhoneTargetClasses()
{
    TargetClasses::registerClass(QStringLiteral("VAZSyncTarget"), QStringLiteral("Target"), nullptr);
    TargetClasses::registerClass(QStringLiteral("IPhoneTarget"), QStringLiteral("VAZSyncTarget"),
                                 [] { return std::make_shared<IPhoneTarget>(); });
    TargetClasses::registerClass(QStringLiteral("AndroidWirelessTarget"), QStringLiteral("VAZSyncTarget"),
                                 [] { return std::make_shared<AndroidWirelessTarget>(); });
}
