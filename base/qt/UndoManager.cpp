/*
 * Collects inverse actions in open groups and files each finished outermost group as one step.
 * m_openGroups is itself a stack: registerUndo adds to its top, and endUndoGrouping folds the top
 * into the group below or, when none is left, files it on the stack that stackOfNewSteps picks.
 * That choice depends on m_undoing alone, so perform runs a step with its flag set and a fresh
 * group open, and what the actions register becomes the opposite step.
 */
#include "base/qt/UndoManager.h"

#include "base/qt/NotificationCenter.h"

#include <QMetaObject>

#include <algorithm>

UndoManager::UndoManager(NotificationCenter* center) : m_center(center ? center : &NotificationCenter::defaultCenter())
{}

UndoManager::~UndoManager() = default;

std::vector<UndoManager::Group>& UndoManager::stackOfNewSteps() { return m_undoing ? m_redoStack : m_undoStack; }

void UndoManager::registerUndo(const void* target, Action action)
{
    if (!m_undoing && !m_redoing)
        m_redoStack.clear();
    if (m_openGroups.empty()) {
        if (!m_groupsByEvent) {
            // Without grouping by event, an action registered outside a group is a complete step
            // of its own.
            stackOfNewSteps().push_back(Group{{}, {Entry{target, std::move(action)}}});
            checkpoint();
            return;
        }
        beginUndoGrouping();
        m_eventGroupOpen = true;
        // Queued, so it runs only once control is back in the event loop and later registrations
        // of this turn can still join the group.
        QMetaObject::invokeMethod(
            &m_eventContext, [this] { closeEventGroup(); }, Qt::QueuedConnection);
    }
    m_openGroups.back().entries.push_back(Entry{target, std::move(action)});
    checkpoint();
}

void UndoManager::checkpoint()
{
    if (!m_undoing && !m_redoing)
        m_center->post(checkpointNotification, this);
}

void UndoManager::closeEventGroup()
{
    // The group may already have been closed by undo, or a nested one may still be open; the
    // queued call then does nothing.
    if (m_eventGroupOpen && m_openGroups.size() == 1)
        endUndoGrouping();
}

void UndoManager::setActionName(const QString& name)
{
    // The outermost group gets the name, because a nested group's name is lost when its entries
    // are merged.
    if (!m_openGroups.empty())
        m_openGroups.front().actionName = name;
    else if (!stackOfNewSteps().empty())
        stackOfNewSteps().back().actionName = name;
    checkpoint();
}

void UndoManager::beginUndoGrouping() { m_openGroups.push_back(Group{}); }

void UndoManager::endUndoGrouping()
{
    if (m_openGroups.empty())
        return;
    Group group = std::move(m_openGroups.back());
    m_openGroups.pop_back();
    if (!m_openGroups.empty()) {
        auto& outer = m_openGroups.back().entries;
        // Appending keeps the order of registration: outer A with nested B and C becomes A, B, C
        // and is undone as C, B, A.
        std::move(group.entries.begin(), group.entries.end(), std::back_inserter(outer));
        return;
    }
    m_eventGroupOpen = false;
    // An empty group leaves no step, so undoing actions that register no inverse offers no redo.
    if (!group.entries.empty())
        stackOfNewSteps().push_back(std::move(group));
    checkpoint();
}

bool UndoManager::canUndo() const
{
    if (!m_undoStack.empty())
        return true;
    // While undoing, the open group is collecting the redo step and does not count as something to
    // undo.
    return !m_undoing && !m_openGroups.empty() && !m_openGroups.front().entries.empty();
}

bool UndoManager::canRedo() const { return !m_redoStack.empty(); }

QString UndoManager::undoActionName() const
{
    if (!m_undoing && !m_openGroups.empty() && !m_openGroups.front().entries.empty())
        return m_openGroups.front().actionName;
    return m_undoStack.empty() ? QString() : m_undoStack.back().actionName;
}

QString UndoManager::redoActionName() const { return m_redoStack.empty() ? QString() : m_redoStack.back().actionName; }

void UndoManager::undo()
{
    if (m_groupsByEvent && m_openGroups.size() == 1 && !m_undoing && !m_redoing)
        endUndoGrouping();
    perform(m_undoStack, m_undoing, didUndoChangeNotification);
}

void UndoManager::redo() { perform(m_redoStack, m_redoing, didRedoChangeNotification); }

void UndoManager::perform(std::vector<Group>& from, bool& flag, const QString& notification)
{
    if (!m_openGroups.empty() || m_undoing || m_redoing || from.empty())
        return;
    // Taken off the stack before it runs, so an action that clears the stacks cannot destroy the
    // step being performed.
    Group step = std::move(from.back());
    from.pop_back();

    flag = true;
    beginUndoGrouping(); // collects the inverse step
    m_openGroups.front().actionName = step.actionName;
    for (auto entry = step.entries.rbegin(); entry != step.entries.rend(); ++entry)
        entry->action();
    // An action may have cleared everything (removeAllActions); the inverse group is then gone.
    if (!m_openGroups.empty()) {
        // Groups the actions left open are folded into the inverse step. The flag must still be
        // set here, or an undo's inverse would land on the undo stack.
        while (m_openGroups.size() > 1)
            endUndoGrouping();
        endUndoGrouping();
    }
    flag = false;
    m_center->post(notification, this);
    checkpoint();
}

void UndoManager::removeAllActions()
{
    m_undoStack.clear();
    m_redoStack.clear();
    m_openGroups.clear();
    m_eventGroupOpen = false;
    checkpoint();
}

void UndoManager::removeAllActionsWithTarget(const void* target)
{
    const auto dropEntries = [target](Group& group) {
        std::erase_if(group.entries, [target](const Entry& entry) { return entry.target == target; });
    };
    const auto isEmpty = [](const Group& group) { return group.entries.empty(); };
    for (auto* stack : {&m_undoStack, &m_redoStack}) {
        std::for_each(stack->begin(), stack->end(), dropEntries);
        std::erase_if(*stack, isEmpty);
    }
    // Open groups stay even when emptied, since their endUndoGrouping is still to come.
    std::for_each(m_openGroups.begin(), m_openGroups.end(), dropEntries);
    checkpoint();
}
