#include "sync/TargetClasses.h"

#include "sync/FolderTarget.h"

#include <QHash>

#include <mutex>

namespace TargetClasses {

namespace {

struct ClassEntry {
    QString superclassName;
    Maker maker;
};

struct Registry {
    Registry()
    {
        classes.insert(QStringLiteral("Target"), {});
        classes.insert(QStringLiteral("CloudTarget"), {QStringLiteral("Target"), {}});
        classes.insert(
            QStringLiteral("FolderTarget"),
            {QStringLiteral("Target"), [] { return std::shared_ptr<Target>(std::make_shared<FolderTarget>()); }});
    }
    std::mutex mutex;
    QHash<QString, ClassEntry> classes;
};

Registry& registry()
{
    static Registry instance;
    return instance;
}

} // namespace

void registerClass(const QString& className, const QString& superclassName, Maker maker)
{
    Registry& known = registry();
    std::lock_guard lock(known.mutex);
    known.classes.insert(className, {superclassName, std::move(maker)});
}

std::shared_ptr<Target> make(const QString& className)
{
    Maker maker;
    {
        Registry& known = registry();
        std::lock_guard lock(known.mutex);
        const auto found = known.classes.constFind(className);
        if (found == known.classes.constEnd())
            return nullptr;
        maker = found->maker;
    }
    return maker ? maker() : nullptr;
}

bool isSubclass(const QString& className, const QString& ofClassName)
{
    Registry& known = registry();
    std::lock_guard lock(known.mutex);
    // A chain is short; the bound only guards against a registration that loops.
    QString current = className;
    for (int depth = 0; depth < 32 && !current.isEmpty(); ++depth) {
        if (current == ofClassName)
            return true;
        const auto found = known.classes.constFind(current);
        if (found == known.classes.constEnd())
            return false;
        current = found->superclassName;
    }
    return false;
}

} // namespace TargetClasses
