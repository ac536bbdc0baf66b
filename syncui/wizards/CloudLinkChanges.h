#pragma once
#include "base/qt/ErrorObject.h"
#include "sync/setup/SyncSetupModel.h"

#include <memory>
#include <optional>

class SyncSetup;

// The set-up changes the cloud wizards make to a stored link.

// Sets a changed direction (-1 keeps it) of the link, the delegate asked before a path change;
// false, with the set-up's error, on a refusal. `changed` is set when the direction changed.
bool setCloudLinkDirection(SyncSetup& setup, WalletTargetLink* link, int32_t direction,
                           WalletPathChangeDelegate* delegate, bool* changed, std::optional<ErrorObject>* error);
// Sets a changed direction and the selected target's name (when not null) and account values on
// the link's target, and stores the target when any changed; false for no link, a link of another
// kind, or a refusal of the set-up (its error given).
bool changeCloudLinkTarget(SyncSetup& setup, WalletTargetLink* link, const std::shared_ptr<Target>& selectedTarget,
                           int32_t direction, WalletPathChangeDelegate* delegate, std::optional<ErrorObject>* error);
