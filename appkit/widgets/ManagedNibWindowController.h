#pragma once
#include <QList>
#include <QObject>
#include <QString>

#include <functional>

// A window controller that loads a named interface file with itself as owner and keeps the file's
// top-level objects (its window and any loose objects) until it is freed. Interface files are the
// forms compiled into the program; each registers under its name the function that builds it.
class ManagedNibWindowController : public QObject {
    Q_OBJECT
public:
    // Builds the interface's top-level objects for the owner; an empty list when it cannot.
    using NibBuilder = std::function<QList<QObject*>(ManagedNibWindowController& owner)>;
    static void registerNib(const QString& name, NibBuilder builder);

    explicit ManagedNibWindowController(QObject* parent = nullptr);
    ~ManagedNibWindowController() override;

    // True when the interface was built; false, keeping nothing, for an unknown name or a build
    // that made nothing. Objects of an earlier load stay until the controller goes.
    bool loadNibNamed(const QString& name);
    const QList<QObject*>& topLevelObjects() const { return m_topLevelObjects; }

private:
    QList<QObject*> m_topLevelObjects;
};
