#include "appkit/widgets/ManagedNibWindowController.h"

#include <QPointer>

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

bool ManagedNibWindowController::loadNib(const NibBuilder& build)
{
    if (!build)
        return false;
    const QList<QObject*> objects = build(*this);
    if (objects.isEmpty())
        return false;
    m_topLevelObjects << objects;
    return true;
}
