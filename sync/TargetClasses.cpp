/*
 * Keeps one process-wide table of target classes behind a mutex; registering and looking up both
 * lock it, and lookups hand out new empty objects.
 */
#include "sync/TargetClasses.h"

#include "sync/FolderTarget.h"

#include <QHash>

#include <mutex>

namespace TargetClasses {

namespace {

struct Registry {
    Registry()
    {
        makers.insert(QStringLiteral("FolderTarget"),
                      [] { return std::shared_ptr<Target>(std::make_shared<FolderTarget>()); });
    }
    std::mutex mutex;
    QHash<QString, Maker> makers;
};

Registry& registry()
{
    // Built on first use, so registrations made during static start-up find it ready.
    static Registry instance;
    return instance;
}

} // namespace

void registerClass(const QString& className, Maker maker)
{
    Registry& known = registry();
    std::lock_guard lock(known.mutex);
    known.makers.insert(className, std::move(maker));
}

std::shared_ptr<Target> make(const QString& className)
{
    // Copied out so that the maker runs without the lock; one calling back into this table would
    // deadlock.
    Maker maker;
    {
        Registry& known = registry();
        std::lock_guard lock(known.mutex);
        maker = known.makers.value(className);
    }
    return maker ? maker() : nullptr;
}

std::optional<Sync::SyncLocationKind> kindOfClass(const QString& className)
{
    const std::shared_ptr<Target> sample = make(className);
    return sample ? std::optional(sample->kind()) : std::nullopt;
}

} // namespace TargetClasses
