#include "appkit/widgets/ManagedNibWindowController.h"

#include <QHash>
#include <QPointer>

namespace {

QHash<QString, ManagedNibWindowController::NibBuilder>& nibs()
{
    static QHash<QString, ManagedNibWindowController::NibBuilder> registered;
    return registered;
}

} // namespace

void ManagedNibWindowController::registerNib(const QString& name, NibBuilder builder)
{
    nibs().insert(name, std::move(builder));
}

ManagedNibWindowController::ManagedNibWindowController(QObject* parent) : QObject(parent) {}

ManagedNibWindowController::~ManagedNibWindowController()
{
    // A top-level object may own another one (a window and its sheet): delete through guards.
    QList<QPointer<QObject>> objects;
    for (QObject* object : m_topLevelObjects)
        objects << object;
    for (const QPointer<QObject>& object : objects)
        delete object.data();
}

bool ManagedNibWindowController::loadNibNamed(const QString& name)
{
    const auto found = nibs().constFind(name);
    if (found == nibs().constEnd() || !*found)
        return false;
    const QList<QObject*> objects = (*found)(*this);
    if (objects.isEmpty())
        return false;
    m_topLevelObjects << objects;
    return true;
}
