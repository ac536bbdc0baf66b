/*
 * Supplies the Google-specific answers that the shared cloud-drive target asks for through virtual
 * calls, and keeps the permission id in the base's account id, not in a field of its own.
 */
#pragma once
#include "synclocations/clouddrive/app/CloudDriveTarget.h"

// A Google Drive account as a target; its account id is the user's permission id.
class GDriveTarget : public CloudDriveTarget {
public:
    // Called here because a virtual call made in the base constructor would not reach this class's
    // override.
    GDriveTarget() { allocSyncLocation(); }
    GDriveTarget(const QString& permissionId, const QString& refreshToken, const QString& userFriendlyLocationName);

    QString className() const override { return QStringLiteral("GDriveTarget"); }
    Sync::SyncLocationKind kind() const override { return Sync::kLocationGoogleDrive; }
    QString keychainAccount() const override { return QStringLiteral("GoogleDrive"); }
    QString permissionId() const { return accountId(); }
    void setPermissionId(const QString& permissionId) { setAccountId(permissionId); }

protected:
    std::shared_ptr<Target> makeEmpty() const override { return std::make_shared<GDriveTarget>(); }
    void allocSyncLocation() override;
};
