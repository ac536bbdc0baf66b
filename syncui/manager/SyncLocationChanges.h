#pragma once
#include "sync/setup/SyncSetupModel.h"

#include <QCoreApplication>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

class SyncSetup;

namespace syncui {

// The sync manager's changes to the set-up and the rules that guard them: the checks of a
// location's name and path, turning a location on (an account that lost its authorization,
// one cloud account per wallet), storing a changed link, saving a new location and removing one.
// Questions and refusals are alerts on the manager's window, or on the sheet given.
class SyncLocationChanges : public WalletPathChangeDelegate {
    Q_DECLARE_TR_FUNCTIONS(SyncLocationChanges)
public:
    SyncLocationChanges(SyncSetup& setup, QWidget* window);

    // Asked by the set-up before a location that serves one wallet file name is pointed at the
    // same name in another folder.
    bool changeTargetLinkWalletPath(const std::shared_ptr<Target>& target, const QString& currentWalletPath,
                                    const QString& newWalletPath) override;

    // A failure is shown on the sheet.
    bool validateLocationPath(const QString& path, QWidget* sheet);
    bool validateLocationName(const QString& name, const Target* skipTarget, QWidget* sheet);
    // False after telling the user that the account of a location being turned on lost its
    // authorization, for the kinds whose windows have advice for it (Dropbox: add it again).
    bool checkAuthorizationBeforeTurningOn(const WalletTargetLink& link, int32_t newDirection, QWidget* sheet);
    // The one-cloud-account rule for a cloud location being turned on: the wallet's other cloud
    // link is turned off when the user agrees; false when the user refused.
    bool applyOneCloudAccountRule(const WalletTargetLink& link, int32_t newDirection);

    // Stores a changed direction (-1: unchanged) and, for the kinds that have them, a changed name
    // and folder path (null: unchanged). A refusal of the set-up is presented.
    void changeTargetForWalletTargetLink(WalletTargetLink* link, const QString& locationName,
                                         const QString& locationPath, int32_t syncDirection);
    // An unknown target is added (with a unique name) and linked from the wallet ("" for none);
    // the wallet's link to a known one (the first passing `sameLocation`) is set to two-way and
    // handed out. False after presenting a refusal.
    bool saveTarget(const std::shared_ptr<Target>& target, const QString& walletPath,
                    const std::function<bool(const Target&)>& sameLocation,
                    std::optional<WalletTargetLink>* knownLink = nullptr);
    // Removes the location, with every wallet's link to it, once the user agrees; false when not.
    bool removeLocation(Target& target, const QString& walletPath);
    void presentSetupError(int code);

private:
    struct CloudConfirmation {
        bool confirmed = true;
        std::optional<WalletTargetLink> linkToTurnOff;
    };
    CloudConfirmation confirmSyncWithWalletTargetLink(const WalletTargetLink& link);

    SyncSetup& m_setup;
    QPointer<QWidget> m_window;
};

} // namespace syncui
