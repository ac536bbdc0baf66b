/*
 * Carries a wizard's choices over to a link already in the set-up: first the direction, which the
 * set-up may refuse, then the selected target's name and account values. One changed flag runs
 * through these steps, and the target is stored at the end if a step has set it.
 */
#include "syncui/wizards/CloudLinkChanges.h"

#include "sync/locations/CloudTarget.h"
#include "sync/locations/Target.h"
#include "sync/setup/SyncSetup.h"
#include "sync/setup/SyncSetupError.h"

namespace {

constexpr int32_t kKeepDirection = -1; // 4294967295 as the set-up stores it

} // namespace

bool setCloudLinkDirection(SyncSetup& setup, WalletTargetLink* link, int32_t direction,
                           WalletPathChangeDelegate* delegate, bool* changed, std::optional<ErrorObject>* error)
{
    if (direction == kKeepDirection || direction == link->direction)
        return true;
    // The code is the set-up's answer: 0 accepts, any other number becomes the error.
    // link->direction is assigned here only after a 0.
    if (const int code = setup.walletTargetLinks().setDirection(direction, link, delegate)) {
        if (error)
            *error = SyncSetupError(code);
        return false;
    }
    link->direction = direction;
    *changed = true;
    return true;
}

bool changeCloudLinkTarget(SyncSetup& setup, WalletTargetLink* link, const std::shared_ptr<Target>& selectedTarget,
                           int32_t direction, WalletPathChangeDelegate* delegate, std::optional<ErrorObject>* error)
{
    if (!link || !link->target || !selectedTarget || link->target->kind() != selectedTarget->kind())
        return false;
    bool changed = false;
    // Goes first because it can refuse: a false here returns before the target's name and account
    // values are touched.
    if (!setCloudLinkDirection(setup, link, direction, delegate, &changed, error))
        return false;
    if (!selectedTarget->name().isNull() && selectedTarget->name() != link->target->name()) {
        link->target->setName(selectedTarget->name());
        changed = true;
    }
    const auto cloudTarget = std::dynamic_pointer_cast<CloudTarget>(link->target);
    if (cloudTarget && cloudTarget->updateFromTarget(*selectedTarget))
        changed = true;
    if (changed)
        setup.targetQuickList().updateTarget(*link->target);
    return true;
}
