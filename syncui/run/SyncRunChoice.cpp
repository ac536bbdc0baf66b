/*
 * Narrows the candidate links to those a request may run, then decides how its window opens.
 * Launch and quit requests are filtered by their switches, while other start methods take the
 * candidates whole. The filter comes first because the confirmation choice can depend on how many
 * links are left.
 */
#include "syncui/run/SyncRunChoice.h"

#include "sync/locations/Target.h"

SyncRunChoice chooseSyncRun(SyncStartMethod startMethod, const std::vector<WalletTargetLink>& candidates,
                            const SyncSwitches& switches, int32_t syncConfirm)
{
    SyncRunChoice choice;
    const bool automatic = startMethod == SyncStartMethod::Launch || startMethod == SyncStartMethod::Quit;
    const bool atLaunch = startMethod == SyncStartMethod::Launch;
    // Any start other than launch reads the close switches, but the values count only when the
    // start is automatic.
    const bool plainOn = atLaunch ? switches.syncOnStart : switches.syncOnClose;
    const bool cloudOn = atLaunch ? switches.cloudSyncOnStart : switches.cloudSyncOnClose;
    if (automatic) {
        for (const WalletTargetLink& link : candidates) {
            if (!link.target)
                continue;
            if ((plainOn && link.target->isPlainFolder()) || (cloudOn && link.target->isCloud()))
                choice.links.push_back(link);
        }
    } else {
        choice.links = candidates;
    }
    if (choice.links.empty())
        return choice;

    switch (syncConfirm) {
    case 1:
        choice.progressMode = false;
        choice.canPrompt = true;
        break;
    case 2:
        // An automatic run with only the cloud switch on starts by itself even with several links.
        // Otherwise one link starts directly, and two open the list.
        if (automatic && cloudOn && !plainOn) {
            choice.progressMode = true;
            choice.canPrompt = false;
        } else {
            choice.progressMode = choice.links.size() < 2;
            choice.canPrompt = !choice.progressMode;
        }
        break;
    default:
        choice.progressMode = true;
        choice.canPrompt = false;
        break;
    }
    return choice;
}
