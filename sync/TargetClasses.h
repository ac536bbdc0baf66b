#pragma once
#include <QString>

#include <functional>
#include <memory>

class Target;

// The target classes this process knows: each name with its superclass and a maker of an empty
// object (none for an abstract class). "Target", "CloudTarget" and "FolderTarget" are known from
// the start; the sync locations register their own classes at start-up.
namespace TargetClasses {

using Maker = std::function<std::shared_ptr<Target>()>;

void registerClass(const QString& className, const QString& superclassName, Maker maker);
// An empty object of the class; null for an unknown or abstract class.
std::shared_ptr<Target> make(const QString& className);
// Whether the class is the other class or one of its subclasses.
bool isSubclass(const QString& className, const QString& ofClassName);

} // namespace TargetClasses
