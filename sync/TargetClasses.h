#pragma once
#include "sync/SyncLocation.h"

#include <QString>

#include <functional>
#include <memory>
#include <optional>

class Target;

// The target classes this process knows, by the names the stored set-up keeps: each with a maker
// of an empty object. "FolderTarget" is known from the start; the sync locations register their
// own classes at start-up.
namespace TargetClasses {

using Maker = std::function<std::shared_ptr<Target>()>;

void registerClass(const QString& className, Maker maker);
// An empty object of the class; null for an unknown class.
std::shared_ptr<Target> make(const QString& className);
// The kind of the class's targets; none for an unknown class.
std::optional<Sync::SyncLocationKind> kindOfClass(const QString& className);

} // namespace TargetClasses
