#pragma once
#include "sync/locations/SyncLocation.h"

#include <QString>

#include <memory>

class QWidget;
class SyncDeviceFinder;
class SyncSetup;
class Target;
struct SyncLocationKinds;

namespace syncui {

class SyncLocationChanges;

// What the sync manager gives the window that sets up a new location of a family (opened by the
// family's button on the Add page): the window its sheets show on, the list's selection to clear,
// the wallet ("" for none), the set-up with its rules, the program's locations and finder of
// devices, the savers of a new or known location (which list and select it and offer to synchronize
// now) and the cloud services' wizards.
class LocationAdding {
public:
    virtual QWidget& parentWindow() const = 0;
    virtual void clearListSelection() = 0;
    virtual const QString& walletPath() const = 0;
    virtual SyncSetup& syncSetup() const = 0;
    virtual SyncLocationChanges& changes() const = 0;
    virtual const SyncLocationKinds& locationKinds() const = 0;
    virtual const std::shared_ptr<SyncDeviceFinder>& availableTargets() const = 0;

    // A location known by its path; a phone or tablet, whose values a known one takes.
    virtual void saveFolderTarget(const std::shared_ptr<Target>& target, const QString& walletPath) = 0;
    virtual void saveMobileDeviceTarget(const std::shared_ptr<Target>& target, const QString& walletPath) = 0;
    // The set-up wizard of the cloud service of the kind, for the wallet and an account (may be null).
    virtual void openCloudServiceWizard(Sync::SyncLocationKind kind, const QString& walletPath,
                                        const std::shared_ptr<Target>& target) = 0;

protected:
    ~LocationAdding() = default;
};

} // namespace syncui
