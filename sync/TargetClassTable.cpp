/*
 * Maps stored class names to makers of empty targets; a class's kind is learned by making a
 * throwaway object and asking it.
 */
#include "sync/TargetClassTable.h"

#include "sync/FolderTarget.h"

namespace Sync {

TargetClassTable::TargetClassTable()
{
    add(QStringLiteral("FolderTarget"), [] { return std::shared_ptr<Target>(std::make_shared<FolderTarget>()); });
}

void TargetClassTable::add(const QString& className, Maker maker) { m_makers.insert(className, std::move(maker)); }

std::shared_ptr<Target> TargetClassTable::make(const QString& className) const
{
    // An unknown name yields an empty std::function, which tests false and gives null.
    const Maker maker = m_makers.value(className);
    return maker ? maker() : nullptr;
}

std::optional<SyncLocationKind> TargetClassTable::kindOfClass(const QString& className) const
{
    const std::shared_ptr<Target> sample = make(className);
    return sample ? std::optional(sample->kind()) : std::nullopt;
}

} // namespace Sync
