#pragma once
#include <QString>

#include <memory>

class Target;

// Saves a sync set-up in which the wallet syncs both ways with the target, as the sync manager
// leaves it. False when the set-up refused the link.
bool saveTwoWayLink(const std::shared_ptr<Target>& target, const QString& walletPath);
