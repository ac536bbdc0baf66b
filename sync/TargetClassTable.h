#pragma once
#include "sync/SyncLocation.h"

#include <QHash>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class Target;

namespace Sync {

// The target classes a stored set-up may name, each with a maker of an empty object. The program
// builds one with every location's classes and hands it to whatever reads a set-up; a table made
// here knows "FolderTarget" only. Filled before it is handed on, then only read (from any thread).
class TargetClassTable {
public:
    using Maker = std::function<std::shared_ptr<Target>()>;

    TargetClassTable();

    // Adds or replaces the class of that name.
    void add(const QString& className, Maker maker);
    // An empty object of the class; null for a class the table does not know.
    std::shared_ptr<Target> make(const QString& className) const;
    // The kind of the class's targets; none for a class the table does not know.
    std::optional<SyncLocationKind> kindOfClass(const QString& className) const;

private:
    QHash<QString, Maker> m_makers;
};

} // namespace Sync
