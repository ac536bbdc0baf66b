/*
 * Exercises undo and redo through actions that register their own inverse while they run.
 * Registrations made during an undo become the redo step, and those made during a redo become the
 * undo step again. Steps are formed by explicit groups, by one turn of the event loop, or by
 * single registrations when event grouping is off. The last tests follow the notifications through
 * a centre shared with the manager.
 */
#include "base/qt/UndoManager.h"
#include "base/qt/NotificationCenter.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// A value whose setter records its own inverse, as the model setters do.
struct UndoableValue {
    UndoManager& undo;
    std::string value;
    std::vector<std::string>* log = nullptr;

    // Changing "a" to "b" registers set("a"). Undo runs that, and the nested call registers
    // set("b"), which is what redo later runs. The action holds this object's address, so the
    // object must outlive any undo or redo that uses it.
    void set(const std::string& newValue)
    {
        const std::string old = value;
        value = newValue;
        if (log)
            log->push_back(newValue);
        undo.registerUndo(this, [this, old] { set(old); });
    }
};

class UndoManagerTest : public ::testing::Test {
protected:
    // Declared before the manager, which takes its address: members are built in this order and
    // destroyed in reverse.
    NotificationCenter center;
    UndoManager undo{&center};
};

} // namespace

TEST_F(UndoManagerTest, TwoStepGroupUndoesInReverseAndRedoesUnderTheSameName)
{
    std::vector<std::string> log;
    UndoableValue first{undo, "a", &log};
    UndoableValue second{undo, "x", &log};

    undo.beginUndoGrouping();
    first.set("b");
    second.set("y");
    undo.setActionName("Rename Card");
    undo.endUndoGrouping();
    ASSERT_TRUE(undo.canUndo());
    EXPECT_FALSE(undo.canRedo());
    EXPECT_EQ(undo.undoActionName(), "Rename Card");

    // Empties the log of the forward changes so that it shows the order of the undo alone.
    log.clear();
    // Undo runs the second action, then the first, and their inverses are registered in that
    // order. Redo reverses it once more, giving "b" then "y", the original order.
    undo.undo();
    EXPECT_EQ(first.value, "a");
    EXPECT_EQ(second.value, "x");
    EXPECT_EQ(log, (std::vector<std::string>{"x", "a"})) << "the later action is undone first";
    EXPECT_FALSE(undo.canUndo());
    ASSERT_TRUE(undo.canRedo());
    EXPECT_EQ(undo.redoActionName(), "Rename Card");

    log.clear();
    undo.redo();
    EXPECT_EQ(first.value, "b");
    EXPECT_EQ(second.value, "y");
    EXPECT_EQ(log, (std::vector<std::string>{"b", "y"}));
    EXPECT_FALSE(undo.canRedo());
    EXPECT_EQ(undo.undoActionName(), "Rename Card");

    // The redo has registered a full undo step again, so the cycle can be repeated.
    undo.undo();
    EXPECT_EQ(first.value, "a");
    EXPECT_EQ(second.value, "x");
}

TEST_F(UndoManagerTest, EverythingRegisteredWhileUndoingFormsTheRedoStep)
{
    // The undo action rebuilds an object: it registers two inverse actions, one inside a group
    // of its own, the way a category rebuild does.
    std::vector<std::string> performed;
    // With event grouping off, a registration outside any group is a step of its own.
    undo.setGroupsByEvent(false);
    undo.registerUndo(nullptr, [&] {
        EXPECT_TRUE(undo.isUndoing());
        undo.registerUndo(nullptr, [&] { performed.push_back("delete card"); });
        // The inner group must become part of the redo step and not a step by itself. Redo runs
        // the newest entry first, so the group's "delete category" comes before "delete card".
        undo.beginUndoGrouping();
        undo.registerUndo(nullptr, [&] { performed.push_back("delete category"); });
        undo.endUndoGrouping();
        undo.setActionName("Delete Category \"Bank\"");
    });
    undo.setActionName("Delete Category");

    undo.undo();
    EXPECT_FALSE(undo.isUndoing());
    ASSERT_TRUE(undo.canRedo());
    EXPECT_EQ(undo.redoActionName(), "Delete Category \"Bank\"") << "a name set while undoing names the redo step";
    undo.redo();
    EXPECT_EQ(performed, (std::vector<std::string>{"delete category", "delete card"}));
    EXPECT_FALSE(undo.canRedo());
}

TEST_F(UndoManagerTest, NewRegistrationDropsRedoButRegistrationsWhileRedoingDoNot)
{
    UndoableValue value{undo, "1"};
    undo.setGroupsByEvent(false);
    value.set("2");
    value.set("3");
    // Two single steps, so two undos lead from "3" through "2" to "1" and leave two redo steps.
    undo.undo();
    undo.undo();
    ASSERT_EQ(value.value, "1");

    undo.redo(); // registers the undo of "2" while redoing
    EXPECT_EQ(value.value, "2");
    EXPECT_TRUE(undo.canRedo()) << "the second redo step survives a redo";
    undo.redo();
    EXPECT_EQ(value.value, "3");

    // Takes the value from "3" back to "2" and leaves "3" to be redone, so the next change has
    // something to drop.
    undo.undo();
    ASSERT_TRUE(undo.canRedo());
    value.set("4");
    EXPECT_FALSE(undo.canRedo()) << "a new change drops what could be redone";
    undo.undo();
    EXPECT_EQ(value.value, "2");
}

TEST_F(UndoManagerTest, RegistrationsOfOneEventTurnFormOneStep)
{
    // The application keeps a reference to argc and uses argv, so both must outlive it. It is
    // needed here because the event group closes when the event loop turns.
    int argc = 1;
    char name[] = "base_qt_tests";
    char* argv[] = {name, nullptr};
    QCoreApplication application(argc, argv);

    UndoableValue value{undo, "a"};
    value.set("b");
    value.set("c");
    undo.setActionName("Edit");
    // The first registration opened the event group and the second joined it. The open group
    // already counts as something to undo, under its name.
    EXPECT_EQ(undo.groupingLevel(), 1);
    EXPECT_TRUE(undo.canUndo());
    EXPECT_EQ(undo.undoActionName(), "Edit");
    QCoreApplication::processEvents();
    EXPECT_EQ(undo.groupingLevel(), 0) << "the event group closes when the turn ends";

    // Registered in a new turn, so it forms a second step: the first undo goes from "d" to "c",
    // the second from "c" to "a".
    value.set("d");
    QCoreApplication::processEvents();

    undo.undo();
    EXPECT_EQ(value.value, "c");
    undo.undo();
    EXPECT_EQ(value.value, "a") << "both changes of the first turn are one step";
    EXPECT_FALSE(undo.canUndo());
}

TEST_F(UndoManagerTest, UndoClosesTheOpenEventGroupButNotNestedGroups)
{
    UndoableValue value{undo, "a"};
    value.set("b"); // opens the event group; no event loop turns in this test
    // Opens a second level inside the event group. Undo may close the event group by itself, but
    // not a group someone began explicitly.
    undo.beginUndoGrouping();
    value.set("c");
    undo.undo();
    EXPECT_EQ(value.value, "c") << "refused while a nested group is open";
    undo.endUndoGrouping();
    // Just the event group is open now. Undo closes it and reverts "c" and "b" as one step, back
    // to "a".
    undo.undo();
    EXPECT_EQ(value.value, "a");
    EXPECT_EQ(undo.groupingLevel(), 0);
}

TEST_F(UndoManagerTest, EmptyGroupsAreNoSteps)
{
    undo.beginUndoGrouping();
    // A name alone does not make a step; without a registered action the group is dropped when it
    // ends.
    undo.setActionName("Nothing");
    undo.endUndoGrouping();
    EXPECT_FALSE(undo.canUndo());
    undo.endUndoGrouping(); // unbalanced: ignored
    EXPECT_EQ(undo.groupingLevel(), 0);
}

TEST_F(UndoManagerTest, RemovingATargetDropsItsActionsAndStepsLeftEmpty)
{
    undo.setGroupsByEvent(false);
    int kept = 0;
    int dropped = 0;
    // These serve as targets through their addresses, so their equal values do not matter.
    const int keeper = 0;
    const int goner = 0;
    undo.beginUndoGrouping();
    undo.registerUndo(&keeper, [&] { ++kept; });
    undo.registerUndo(&goner, [&] { ++dropped; });
    undo.endUndoGrouping();
    undo.registerUndo(&goner, [&] { ++dropped; });

    // The group keeps the action of keeper, while the single step of goner is left empty and must
    // go. One undo then runs the kept action and leaves nothing to undo.
    undo.removeAllActionsWithTarget(&goner);
    undo.undo();
    EXPECT_EQ(kept, 1);
    EXPECT_EQ(dropped, 0);
    EXPECT_FALSE(undo.canUndo()) << "the step of the removed target alone is gone";

    undo.removeAllActions();
    EXPECT_FALSE(undo.canRedo());
}

TEST_F(UndoManagerTest, UndoAndRedoAreAnnounced)
{
    std::vector<QString> heard;
    // An empty name with this manager as sender hears all its notices. Checkpoints are filtered
    // out because they come between the ones being checked.
    auto token = center.addObserver({}, &undo, [&](const Notification& note) {
        if (note.name != UndoManager::checkpointNotification)
            heard.push_back(note.name);
    });
    UndoableValue value{undo, "a"};
    value.set("b");
    // No event loop has turned, so undo first closes the event group that the change opened.
    undo.undo();
    undo.redo();
    undo.redo(); // nothing to redo: no notice
    EXPECT_EQ(heard,
              (std::vector<QString>{UndoManager::didUndoChangeNotification, UndoManager::didRedoChangeNotification}));
}

TEST_F(UndoManagerTest, EveryChangeOfWhatUndoAndRedoShowIsACheckpoint)
{
    // What an Edit menu following the checkpoints would show after the last one.
    struct Shown {
        bool canUndo = false;
        bool canRedo = false;
        QString undoName;
        int checkpoints = 0;
    } shown;
    // Asks the manager for its state inside the notice. The test thus fails if a checkpoint is
    // posted before the state is updated, or is not posted at all.
    auto token = center.addObserver(UndoManager::checkpointNotification, &undo, [&](const Notification&) {
        // The old count is read while the new value is built, before the assignment replaces it.
        shown = {undo.canUndo(), undo.canRedo(), undo.undoActionName(), shown.checkpoints + 1};
    });
    undo.setGroupsByEvent(false);
    UndoableValue value{undo, "a"};
    int target = 0;
    value.set("b");
    // Names the step already formed by the registration before it, and must post a checkpoint of
    // its own for the name to show.
    undo.setActionName("Typing");
    EXPECT_TRUE(shown.canUndo);
    EXPECT_EQ(shown.undoName, "Typing");

    const int beforeUndo = shown.checkpoints;
    undo.undo();
    // Asks for more checkpoints without fixing how many one undo posts.
    EXPECT_GT(shown.checkpoints, beforeUndo);
    EXPECT_FALSE(shown.canUndo);
    EXPECT_TRUE(shown.canRedo);
    undo.redo();
    EXPECT_TRUE(shown.canUndo);
    EXPECT_FALSE(shown.canRedo);

    // Puts a second target's step beside the one from value. Removing value's actions leaves this
    // step, and removing its own then leaves none.
    undo.registerUndo(&target, [] {});
    undo.removeAllActionsWithTarget(&value);
    EXPECT_TRUE(shown.canUndo) << "the other target's step stays";
    undo.removeAllActionsWithTarget(&target);
    EXPECT_FALSE(shown.canUndo);
    // Gives removeAllActions something to remove, so that a missing checkpoint would leave canUndo
    // shown as true.
    value.set("c");
    undo.removeAllActions();
    EXPECT_FALSE(shown.canUndo);
    EXPECT_FALSE(shown.canRedo);
}
