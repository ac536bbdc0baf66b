#pragma once
#include "base/qt/ErrorObject.h"
#include "sync/locations/CloudDriveCacheMakers.h"
#include "sync/locations/Target.h"

#include <optional>

#include <memory>

class CloudWalletProtocol;

// The cloud targets' common base; each cloud service's target overrides what it supports.
class CloudTarget : public Target {
public:
    QString className() const override { return QStringLiteral("CloudTarget"); }
    bool isCloud() const override { return true; }
    virtual QString email() const { return QString(); }
    virtual void setEmail(const QString&) {}
    // Copies the service's own editable values from an edited copy; false when it has none.
    virtual bool updateFromTarget(const Target&) { return false; }
    void updateEditableValuesFrom(const Target& edited) override { updateFromTarget(edited); }
    // The service and the account ("Dropbox-<uid>", "OneDrive-<user id>"; a ":" becomes "-"): the
    // same account set up again meets what its earlier set-up left only if that was not removed, and
    // two services never share one.
    void generateSyncDataFolderName() override;

protected:
    using Target::Target;

    // Why the location's log-in lacks the sealed sign-in the keyring could not give back (none:
    // nothing is missing); the sync that cannot sign in says so in its log.
    void setUnreadableSignIn(const std::optional<ErrorObject>& why);
};
