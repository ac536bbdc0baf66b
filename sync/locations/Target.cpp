#include "sync/locations/Target.h"

#include "sync/locations/LocationKindFacts.h"
#include "sync/locations/TargetClassTable.h"
#include "walletdb/UniqueId.h"

Target::Target(std::unique_ptr<Sync::SyncLocation> syncLocation) : m_syncLocation(std::move(syncLocation)) {}

Target::~Target() = default;

bool Target::isPlainFolder() const { return Sync::factsOfKind(kind()).plainFolder; }

bool Target::isPhone() const { return Sync::factsOfKind(kind()).phone; }

bool Target::isKnownByAccount() const { return Sync::factsOfKind(kind()).knownByAccount; }

QString Target::location() const
{
    return m_syncLocation ? QString::fromStdWString(m_syncLocation->getLocation()) : QString();
}

void Target::setLocation(const QString& location)
{
    if (m_syncLocation)
        m_syncLocation->setLocation(location.toStdWString().c_str());
}

QString Target::name() const { return m_syncLocation ? QString::fromStdWString(m_syncLocation->getName()) : QString(); }

void Target::setName(const QString& name)
{
    if (m_syncLocation)
        m_syncLocation->setName(name.toStdWString().c_str());
}

QString Target::userFriendlyName() const
{
    const QString ownName = name();
    return ownName.isEmpty() ? location() : ownName;
}

QString Target::serviceName() const { return className().remove(QStringLiteral("Target")); }

void Target::generateSyncDataFolderName()
{
    m_syncDataFolderName =
        QStringLiteral("%1-%2").arg(serviceName()).arg(DBWallet::newUniqueId(), 16, 16, QLatin1Char('0'));
}

std::shared_ptr<Target> Target::copy() const
{
    std::shared_ptr<Target> result = makeEmpty();
    result->m_syncLocation = m_syncLocation ? m_syncLocation->clone() : nullptr;
    result->m_onTargetLinksArray = std::const_pointer_cast<Target>(weak_from_this().lock());
    result->m_syncDataFolderName = m_syncDataFolderName;
    return result;
}

void Target::encode(QDataStream& out) const
{
    out << className();
    encodeValues(out);
}

std::shared_ptr<Target> Target::decode(QDataStream& in, const Sync::TargetClassTable& classes)
{
    QString className;
    in >> className;
    if (in.status() != QDataStream::Ok)
        return nullptr;
    std::shared_ptr<Target> target = classes.make(className);
    if (!target)
        return nullptr;
    target->allocSyncLocation();
    target->decodeValues(in);
    return in.status() == QDataStream::Ok ? target : nullptr;
}

void Target::encodeValues(QDataStream& out) const { out << storedLocation() << name() << m_syncDataFolderName; }

void Target::decodeValues(QDataStream& in)
{
    QString location, name;
    in >> location >> name >> m_syncDataFolderName;
    setLocation(location);
    setName(name);
}
