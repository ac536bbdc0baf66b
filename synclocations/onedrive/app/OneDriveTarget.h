#pragma once
#include "synclocations/clouddrive/app/CloudDriveTarget.h"

// A OneDrive account as a target; its account id is the user's id.
class OneDriveTarget : public CloudDriveTarget {
public:
    OneDriveTarget() { allocSyncLocation(); }
    OneDriveTarget(const QString& userId, const QString& refreshToken, const QString& userFriendlyLocationName);

    QString className() const override { return QStringLiteral("OneDriveTarget"); }
    Sync::SyncLocationKind kind() const override { return Sync::kLocationOneDrive; }
    QString keychainAccount() const override { return QStringLiteral("OneDrive"); }
    QString userId() const { return accountId(); }
    void setUserId(const QString& userId) { setAccountId(userId); }

protected:
    std::shared_ptr<Target> makeEmpty() const override { return std::make_shared<OneDriveTarget>(); }
    void allocSyncLocation() override;
};
