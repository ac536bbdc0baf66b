#pragma once
#include "sync/setup/SyncSetupModel.h"

#include <QString>

namespace syncui {

// The question asked before a location that serves one wallet file name is pointed at the same
// name in another folder: the location's name, the current path and the new one.
QString pathChangeQuestion(const Target* target, const QString& currentWalletPath, const QString& newWalletPath);

// The process's answerer of that question for the set-up wizards: a yes/no alert titled
// "Confirm Path Change".
class SyncSetupDelegate : public WalletPathChangeDelegate {
public:
    static SyncSetupDelegate& sharedDelegate();

    bool changeTargetLinkWalletPath(const std::shared_ptr<Target>& target, const QString& currentWalletPath,
                                    const QString& newWalletPath) override;
};

} // namespace syncui
