#include "LocationStandIns.h"

#include "sync/locations/FolderSyncLocation.h"
#include "sync/locations/TargetClassTable.h"
#include "synclocations/phone/PhoneTarget.h"

#include <QHash>

namespace standins {

namespace {

std::unique_ptr<Sync::SyncLocation> locationOf(const QString& location, const QString& name)
{
    return std::make_unique<Sync::FolderSyncLocation>(name.toStdWString().c_str(), location.toStdWString().c_str());
}

// The kind of the real class a stand-in is registered as.
Sync::SyncLocationKind kindOfRealClass(const QString& className)
{
    static const QHash<QString, Sync::SyncLocationKind> kinds{
        {QStringLiteral("IPhoneTarget"), Sync::kLocationIPhone},
        {QStringLiteral("AndroidWirelessTarget"), Sync::kLocationAndroidWireless},
        {QStringLiteral("DropboxTarget"), Sync::kLocationDropbox},
        {QStringLiteral("iCloudTarget"), Sync::kLocationICloud},
        {QStringLiteral("GDriveTarget"), Sync::kLocationGoogleDrive},
        {QStringLiteral("OneDriveTarget"), Sync::kLocationOneDrive},
    };
    return kinds.value(className, Sync::kLocationFolder);
}

} // namespace

Sync::TargetClassTable targetClasses(const SecretSealing& phoneSealing)
{
    Sync::TargetClassTable classes;
    addPhoneTargetClasses(classes, phoneSealing);
    for (const char* cloud : {"DropboxTarget", "iCloudTarget", "OneDriveTarget", "GDriveTarget"}) {
        const QString name = QString::fromLatin1(cloud);
        classes.add(name, [name] { return std::make_shared<CloudAccountTarget>(name); });
    }
    return classes;
}

const SyncLocationKinds& locationKinds()
{
    static const SyncLocationKinds kinds{.targetClasses = targetClasses()};
    return kinds;
}

QMap<QString, QString>& dropboxCredentialStore()
{
    static QMap<QString, QString> store;
    return store;
}

PhoneTarget::PhoneTarget(const QString& className, const QString& location, const QString& name)
    : Target(locationOf(location, name)), m_className(className)
{}

Sync::SyncLocationKind PhoneTarget::kind() const { return kindOfRealClass(m_className); }

bool PhoneTarget::acceptsWalletFileName(const QString& name) const
{
    for (const QChar c : name)
        if (c.unicode() > 0xFF)
            return false;
    return true;
}

CloudAccountTarget::CloudAccountTarget(const QString& className, const QString& location, const QString& name)
    : CloudTarget(locationOf(location, name)), m_className(className)
{}

Sync::SyncLocationKind CloudAccountTarget::kind() const { return kindOfRealClass(m_className); }

void CloudAccountTarget::unlinkStoredAccount()
{
    if (m_className == "DropboxTarget" && m_userSecret == "SLT")
        dropboxCredentialStore().remove(m_accountId);
}

std::shared_ptr<Target> CloudAccountTarget::copy() const
{
    auto made = std::static_pointer_cast<CloudAccountTarget>(Target::copy());
    made->m_accountId = m_accountId;
    made->m_userSecret = m_userSecret;
    made->m_revoked = m_revoked;
    return made;
}

void CloudAccountTarget::encodeValues(QDataStream& out) const
{
    CloudTarget::encodeValues(out);
    out << m_accountId << m_userSecret << m_revoked;
}

void CloudAccountTarget::decodeValues(QDataStream& in)
{
    CloudTarget::decodeValues(in);
    in >> m_accountId >> m_userSecret >> m_revoked;
}

} // namespace standins
