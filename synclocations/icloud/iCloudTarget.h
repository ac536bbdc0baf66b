#pragma once
#include "sync/locations/Target.h"

#include <memory>

class iCloudClient;

namespace Sync {
class TargetClassTable;
}

// An iCloud Drive account as a place wallets sync with. The account's identity token lives in the
// client of its sync location; the stored target keeps it under "identityToken" when there is one.
class iCloudTarget : public Target {
public:
    // An empty target, as decoding makes it.
    iCloudTarget();
    // An empty token stands for the current identity.
    iCloudTarget(const QString& identityToken, const QString& name);

    // Adds the class to the table, with its cloud wallet maker.
    static void addClassTo(Sync::TargetClassTable& table);
    // The token as the set-up archive writes one value, in Base64 without line breaks.
    static QString locationFromIdentityToken(const QString& identityToken);

    QString className() const override { return QStringLiteral("iCloudTarget"); }
    Sync::SyncLocationKind kind() const override { return Sync::kLocationICloud; }
    bool isCloud() const override { return true; }

    // Empty when the location has no client.
    QString identityToken() const;
    // Sets the token of the location's client, or gives the location a client of the token.
    void setIdentityToken(const QString& identityToken);
    std::shared_ptr<iCloudClient> client() const;

protected:
    std::shared_ptr<Target> makeEmpty() const override { return std::make_shared<iCloudTarget>(); }
    void allocSyncLocation() override;
    void encodeValues(QDataStream& out) const override;
    void decodeValues(QDataStream& in) override;
};
