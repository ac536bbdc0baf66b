#pragma once
#include <QList>
#include <QObject>

#include <functional>

// A window controller that builds its interface with itself as owner and keeps the interface's
// top-level objects (its window and any loose objects) until it is freed. The interfaces are the
// forms compiled into the program; a controller hands the one it shows to loadNib.
class ManagedNibWindowController : public QObject {
    Q_OBJECT
public:
    // Builds the interface's top-level objects for the owner; an empty list when it cannot.
    using NibBuilder = std::function<QList<QObject*>(ManagedNibWindowController& owner)>;

    explicit ManagedNibWindowController(QObject* parent = nullptr);
    ~ManagedNibWindowController() override;

    // True when the interface was built; false, keeping nothing, for no builder or a build that
    // made nothing. Objects of an earlier load stay until the controller goes.
    bool loadNib(const NibBuilder& build);
    const QList<QObject*>& topLevelObjects() const { return m_topLevelObjects; }

private:
    QList<QObject*> m_topLevelObjects;
};
