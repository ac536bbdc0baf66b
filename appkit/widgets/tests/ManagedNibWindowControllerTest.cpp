/*
 * Tests that a controller keeps the objects a builder function returns and frees them when it is
 * destroyed itself. The builders stand for nib files: each gets the controller as owner and
 * returns a list of top-level objects.
 */
#include "appkit/widgets/ManagedNibWindowController.h"

#include <QPointer>
#include <QWidget>

#include <gtest/gtest.h>

TEST(ManagedNibWindowController, KeepsTheTopLevelObjectsOfALoadedNibUntilItGoes)
{
    // The sheet is a child of the window and also listed on its own, while the loose object has no
    // parent, so both kinds of ownership are covered.
    const ManagedNibWindowController::NibBuilder testWindow = [](ManagedNibWindowController& owner) {
        auto* window = new QWidget;
        window->setObjectName("window");
        auto* sheet = new QWidget(window);
        auto* loose = new QObject;
        loose->setObjectName(owner.objectName());
        return QList<QObject*>{window, sheet, loose};
    };
    // A QPointer turns null when its object is destroyed, so these can be checked after the
    // controller's scope ends.
    QPointer<QObject> window, sheet, loose;
    {
        ManagedNibWindowController controller;
        controller.setObjectName("owner");
        ASSERT_TRUE(controller.loadNib(testWindow));
        ASSERT_EQ(controller.topLevelObjects().size(), 3);
        window = controller.topLevelObjects()[0];
        sheet = controller.topLevelObjects()[1];
        loose = controller.topLevelObjects()[2];
        EXPECT_EQ(loose->objectName(), "owner") << "built with the controller as owner";
    }
    EXPECT_FALSE(window);
    EXPECT_FALSE(sheet) << "an object owned by another top-level one is freed once";
    EXPECT_FALSE(loose);
}

TEST(ManagedNibWindowController, AnUnknownOrEmptyNibKeepsNothing)
{
    const ManagedNibWindowController::NibBuilder empty = [](ManagedNibWindowController&) { return QList<QObject*>{}; };
    ManagedNibWindowController controller;
    EXPECT_FALSE(controller.loadNib(nullptr));
    EXPECT_FALSE(controller.loadNib(empty));
    EXPECT_TRUE(controller.topLevelObjects().isEmpty());
}
