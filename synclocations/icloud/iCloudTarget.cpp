/*
 * Wraps one iCloud account's identity token as a sync target that can be made, stored and read
 * back. The token is held by the client inside the sync location, so getting, setting, encoding
 * and decoding go through that location. Encoding writes the base class's values and then a map,
 * and decoding has to read them in that order.
 */
#include "synclocations/icloud/iCloudTarget.h"

#include "sync/locations/TargetClassTable.h"
#include "synclocations/icloud/iCloudClient.h"
#include "synclocations/icloud/iCloudCloudWallet.h"
#include "synclocations/icloud/iCloudSyncLocation.h"

#include <QByteArray>
#include <QFileInfo>
#include <QIODevice>
#include <QVariantMap>

namespace {

const QString kIdentityTokenKey = QStringLiteral("identityToken");

Sync::iCloudSyncLocation* iCloudLocation(Sync::SyncLocation* location)
{
    return dynamic_cast<Sync::iCloudSyncLocation*>(location);
}

} // namespace

iCloudTarget::iCloudTarget() = default;

iCloudTarget::iCloudTarget(const QString& identityToken, const QString& name)
{
    // Resolved once, so that the location text and the client come from the same token. The
    // location has to exist before setIdentityToken(), which does nothing without one.
    const QString token = identityToken.isEmpty() ? iCloudClient::iCloudIdentity() : identityToken;
    m_syncLocation = std::make_unique<Sync::iCloudSyncLocation>(
        name.toStdWString().c_str(), locationFromIdentityToken(token).toStdWString().c_str());
    setIdentityToken(token);
}

void iCloudTarget::addClassTo(Sync::TargetClassTable& table)
{
    // The container keeps the wallet under the wallet's file name.
    const auto cloudWalletAt = [](const Target& target, const QString& walletPath,
                                  const Sync::CloudDriveCacheMakers&) -> std::shared_ptr<CloudWalletProtocol> {
        const auto* iCloud = dynamic_cast<const iCloudTarget*>(&target);
        return iCloud ? iCloudCloudWallet::create(iCloud->identityToken(), QFileInfo(walletPath).fileName()) : nullptr;
    };
    table.add(
        QStringLiteral("iCloudTarget"), [] { return std::make_shared<iCloudTarget>(); }, cloudWalletAt);
}

QString iCloudTarget::locationFromIdentityToken(const QString& identityToken)
{
    QByteArray archived;
    QDataStream out(&archived, QIODevice::WriteOnly);
    // A fixed version keeps the bytes, and so the location text, the same under other Qt releases.
    // A 32-character token becomes 4 length bytes and 64 bytes of UTF-16, 68 in all, which is 92
    // characters of Base64.
    out.setVersion(QDataStream::Qt_6_0);
    out << identityToken;
    return QString::fromLatin1(archived.toBase64());
}

void iCloudTarget::allocSyncLocation()
{
    if (!m_syncLocation)
        m_syncLocation = std::make_unique<Sync::iCloudSyncLocation>(L"", L"");
}

QString iCloudTarget::identityToken() const
{
    const std::shared_ptr<iCloudClient> own = client();
    return own ? own->token() : QString();
}

void iCloudTarget::setIdentityToken(const QString& identityToken)
{
    Sync::iCloudSyncLocation* location = iCloudLocation(m_syncLocation.get());
    if (!location)
        return;
    // An existing client is changed in place, so holders of the pointer from client() see the new
    // token too.
    if (iCloudClient* own = location->client().get())
        own->setToken(identityToken);
    else
        location->setClient(Sync::ObjectHolder<iCloudClient>(std::make_shared<iCloudClient>(identityToken)));
}

std::shared_ptr<iCloudClient> iCloudTarget::client() const
{
    const Sync::iCloudSyncLocation* location = iCloudLocation(m_syncLocation.get());
    return location ? location->client().shared() : nullptr;
}

void iCloudTarget::encodeValues(QDataStream& out) const
{
    Target::encodeValues(out);
    QVariantMap values;
    const QString token = identityToken();
    if (!token.isEmpty())
        values.insert(kIdentityTokenKey, token);
    // The map is written even when it is empty, because decodeValues() reads one in any case.
    out << values;
}

void iCloudTarget::decodeValues(QDataStream& in)
{
    Target::decodeValues(in);
    QVariantMap values;
    in >> values;
    const QString token = values.value(kIdentityTokenKey).toString();
    if (!token.isEmpty())
        setIdentityToken(token);
}
