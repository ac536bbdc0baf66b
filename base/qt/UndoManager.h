#pragma once
#include <QObject>
#include <QString>

#include <functional>
#include <vector>

class NotificationCenter;

// The document's undo stack with the platform undo manager's rules:
// - an undo step is a group of registered actions, undone together in reverse order;
// - with groupsByEvent (the default) the actions registered during one turn of the event loop
//   form one group, closed at the end of that turn or by undo;
// - actions registered while undoing form the redo step, those registered while redoing the next
//   undo step; any other registration drops the redo steps;
// - groups nest, and a nested group is part of the group around it.
// Undo and redo post "NSUndoManagerDidUndoChangeNotification" and
// "NSUndoManagerDidRedoChangeNotification" with the manager as sender. Whenever what canUndo,
// canRedo or the action names answer may have changed (a registration, a name, a step closed,
// undone, redone or removed) it posts "NSUndoManagerCheckpointNotification", so that Undo and Redo
// commands can follow it. Main thread only.
class UndoManager {
public:
    using Action = std::function<void()>;

    static inline const QString didUndoChangeNotification = QStringLiteral("NSUndoManagerDidUndoChangeNotification");
    static inline const QString didRedoChangeNotification = QStringLiteral("NSUndoManagerDidRedoChangeNotification");
    static inline const QString checkpointNotification = QStringLiteral("NSUndoManagerCheckpointNotification");

    explicit UndoManager(NotificationCenter* center = nullptr); // none: the default centre
    ~UndoManager();
    UndoManager(const UndoManager&) = delete;
    UndoManager& operator=(const UndoManager&) = delete;

    // Adds an action to the open group. The target names the object the action works on, so
    // removeAllActionsWithTarget can drop it when that object goes away.
    void registerUndo(const void* target, Action action);
    // Names the step being built: the open group, else the last step (the redo step while undoing).
    void setActionName(const QString& name);

    void beginUndoGrouping();
    void endUndoGrouping();
    int groupingLevel() const { return static_cast<int>(m_openGroups.size()); }
    bool groupsByEvent() const { return m_groupsByEvent; }
    void setGroupsByEvent(bool groupsByEvent) { m_groupsByEvent = groupsByEvent; }

    bool canUndo() const;
    bool canRedo() const;
    QString undoActionName() const;
    QString redoActionName() const;
    // Undo first closes a group left open at the first level (with groupsByEvent). Both are
    // refused (nothing happens) while groups stay open or an undo or redo runs.
    void undo();
    void redo();
    bool isUndoing() const { return m_undoing; }
    bool isRedoing() const { return m_redoing; }

    void removeAllActions();
    void removeAllActionsWithTarget(const void* target);

private:
    struct Entry {
        const void* target;
        Action action;
    };
    struct Group {
        QString actionName;
        std::vector<Entry> entries;
    };

    std::vector<Group>& stackOfNewSteps();
    void closeEventGroup();
    void perform(std::vector<Group>& from, bool& flag, const QString& notification);
    // Posts the checkpoint, except inside an undo or redo, which posts one when it is done.
    void checkpoint();

    NotificationCenter* m_center;
    std::vector<Group> m_undoStack;
    std::vector<Group> m_redoStack;
    std::vector<Group> m_openGroups;
    bool m_groupsByEvent = true;
    bool m_eventGroupOpen = false;
    bool m_undoing = false;
    bool m_redoing = false;
    QObject m_eventContext; // ends the event group's pending close with the manager
};
