/*
 * Checks that posted notifications turn into breadcrumbs. The fixture owns two notification
 * centres, one for the application and one for the workspace, and an observer listening to both
 * reports each breadcrumb through a callback into a shared list. Tests post by name and look at
 * the end of that list. They cover which centre and breadcrumb type count for a name, what
 * metadata is picked from the notification, and names that are handled in a special way.
 */
#include "crashreport/client/NightjarNotificationBreadcrumbs.h"

#include "crashreport/model/NightjarBreadcrumb.h"

#include <gtest/gtest.h>

namespace {

// What one call of the observer's callback passed on.
struct Left {
    QString message;
    QVariantMap metadata;
    int type;
};

class NotificationBreadcrumbs : public ::testing::Test {
protected:
    // Returns an observer that is already listening. It stops being of use when the returned
    // pointer goes, so a test has to keep it in a variable while it posts.
    std::unique_ptr<NightjarNotificationBreadcrumbs> observer(uint64_t enabledTypes = EnabledBreadcrumbAll)
    {
        NightjarConfiguration configuration(std::nullopt);
        configuration.enabledBreadcrumbTypes = enabledTypes;
        auto made = std::make_unique<NightjarNotificationBreadcrumbs>(
            configuration,
            [this](const QString& message, const QVariantMap& metadata, int type) {
                // The callback writes into the fixture, which outlives the observers since they
                // are locals of the test bodies.
                left.push_back({message, metadata, type});
            },
            center, workspace);
        made->start();
        return made;
    }

    NotificationCenter center;
    NotificationCenter workspace;
    std::vector<Left> left;
};

TEST_F(NotificationBreadcrumbs, EveryNameOnItsCentreWithItsMessageAndType)
{
    // These sixteen names belong to the application's centre: thirteen of type state, one
    // navigation and two user. The two screen names of the workspace are posted separately below.
    const std::vector<std::pair<const char*, int>> stateNames = {
        {"NSUndoManagerDidRedoChangeNotification", BreadcrumbState},
        {"NSUndoManagerDidUndoChangeNotification", BreadcrumbState},
        {"NSApplicationDidBecomeActiveNotification", BreadcrumbState},
        {"NSApplicationDidHideNotification", BreadcrumbState},
        {"NSApplicationDidResignActiveNotification", BreadcrumbState},
        {"NSApplicationDidUnhideNotification", BreadcrumbState},
        {"NSApplicationWillTerminateNotification", BreadcrumbState},
        {"NSWindowDidBecomeKeyNotification", BreadcrumbState},
        {"NSWindowDidEnterFullScreenNotification", BreadcrumbState},
        {"NSWindowDidExitFullScreenNotification", BreadcrumbState},
        {"NSWindowWillCloseNotification", BreadcrumbState},
        {"NSWindowWillMiniaturizeNotification", BreadcrumbState},
        {"NSMenuWillSendActionNotification", BreadcrumbState},
        {"NSTableViewSelectionDidChangeNotification", BreadcrumbNavigation},
        {"NSControlTextDidBeginEditingNotification", BreadcrumbUser},
        {"NSControlTextDidEndEditingNotification", BreadcrumbUser},
    };
    struct Row {
        uint64_t enabled;
        std::vector<int> recorded; // the types that leave breadcrumbs
    };
    // With all types enabled a pass ends with 18 breadcrumbs, with state alone 15 (thirteen and
    // the two screen names), and with navigation and user 3.
    for (const Row& row :
         {Row{EnabledBreadcrumbAll, {BreadcrumbState, BreadcrumbNavigation, BreadcrumbUser}},
          Row{EnabledBreadcrumbState, {BreadcrumbState}},
          Row{EnabledBreadcrumbNavigation | EnabledBreadcrumbUser, {BreadcrumbNavigation, BreadcrumbUser}}}) {
        // The list belongs to the fixture and still holds the previous pass, whose observer is
        // already destroyed.
        left.clear();
        auto breadcrumbs = observer(row.enabled);
        size_t expected = 0;
        for (const auto& [name, type] : stateNames) {
            center.post(name);
            workspace.post(name); // the wrong centre: nothing
            // A disabled type must leave nothing. An unwanted breadcrumb shows up in the size
            // check of the next recorded name, or in the one after the loop.
            if (std::find(row.recorded.begin(), row.recorded.end(), type) == row.recorded.end())
                continue;
            // Both centres have been posted to by now, so growth by exactly one also shows that
            // the wrong centre was ignored.
            ASSERT_EQ(left.size(), ++expected) << name;
            EXPECT_EQ(left.back().message, NightjarNotificationBreadcrumbs::notificationNameMap().value(name));
            EXPECT_EQ(left.back().type, type) << name;
        }
        EXPECT_EQ(left.size(), expected);
        for (const char* name : {"NSWorkspaceScreensDidSleepNotification", "NSWorkspaceScreensDidWakeNotification"}) {
            center.post(name); // the wrong centre: nothing
            workspace.post(name);
        }
        // The screen names are of type state, so they add two breadcrumbs or none.
        const bool state = row.enabled & EnabledBreadcrumbState;
        ASSERT_EQ(left.size(), expected + (state ? 2 : 0));
        if (state) {
            EXPECT_EQ(left[expected].message, "Workspace Screen Slept");
            EXPECT_EQ(left[expected + 1].message, "Workspace Screen Awoke");
        }
    }
    // The size is pinned, so adding or removing a name has to be followed by a change here.
    EXPECT_EQ(NightjarNotificationBreadcrumbs::notificationNameMap().size(), 19);
    EXPECT_EQ(NightjarNotificationBreadcrumbs::notificationNameMap().value("NSApplicationDidBecomeActiveNotification"),
              "App Became Active");
    EXPECT_EQ(NightjarNotificationBreadcrumbs::notificationNameMap().value("NSTableViewSelectionDidChangeNotification"),
              "TableView Select Change");
    EXPECT_EQ(NightjarNotificationBreadcrumbs::notificationNameMap().value("NSControlTextDidBeginEditingNotification"),
              "Control Text Began Edit");
}

TEST_F(NotificationBreadcrumbs, Metadata)
{
    auto breadcrumbs = observer();
    // Only the address is used, as the identity of the posting object. What the metadata describes
    // comes from the map posted with it.
    int window = 0;
    center.post(
        "NSWindowDidBecomeKeyNotification", &window,
        {{"window", QVariantMap{{"description", "QMainWindow(wallet)"}, {"title", "Wallet"}, {"representedURL", ""}}}});
    // The empty URL is left out instead of being recorded as an empty string.
    EXPECT_EQ(left.back().metadata, (QVariantMap{{"description", "QMainWindow(wallet)"}, {"title", "Wallet"}}));
    center.post("NSWindowWillCloseNotification", &window); // its object is no window
    EXPECT_TRUE(left.back().metadata.isEmpty());
    center.post("NSApplicationDidHideNotification", nullptr, {{"window", QVariantMap{{"title", "x"}}}});
    EXPECT_TRUE(left.back().metadata.isEmpty()) << "only window notifications carry window metadata";

    center.post("NSTableViewSelectionDidChangeNotification", &window, {{"selectedRow", 3}, {"selectedColumn", -1}});
    // A column of -1 is kept as it is; only a notification posted without details gives empty
    // metadata.
    EXPECT_EQ(left.back().metadata, (QVariantMap{{"selectedRow", 3}, {"selectedColumn", -1}}));
    center.post("NSTableViewSelectionDidChangeNotification");
    EXPECT_TRUE(left.back().metadata.isEmpty());

    center.post("NSMenuWillSendActionNotification", nullptr, {{"MenuItem", "New Card"}});
    EXPECT_EQ(left.back().metadata, (QVariantMap{{"action", "New Card"}}));
    center.post("NSControlTextDidEndEditingNotification", &window, {{"accessibilityLabel", "Search"}});
    // The accessibility label is recorded under the shorter key label, and an empty one below is
    // dropped altogether.
    EXPECT_EQ(left.back().metadata, (QVariantMap{{"label", "Search"}}));
    center.post("NSControlTextDidBeginEditingNotification", &window, {{"accessibilityLabel", ""}});
    EXPECT_TRUE(left.back().metadata.isEmpty());
}

TEST_F(NotificationBreadcrumbs, ThermalStateAndOtherNames)
{
    auto breadcrumbs = observer();
    center.post("NSProcessInfoThermalStateDidChangeNotification", nullptr, {{"thermalState", 2}});
    // Repeating a state is no change, so the two posts leave one breadcrumb. Its from value is
    // nominal, the state held before the first post.
    center.post("NSProcessInfoThermalStateDidChangeNotification", nullptr, {{"thermalState", 2}});
    ASSERT_EQ(left.size(), 1u);
    EXPECT_EQ(left[0].message, "Thermal State Changed");
    EXPECT_EQ(left[0].metadata, (QVariantMap{{"from", "nominal"}, {"to", "serious"}}));
    // Going back from 2 to 0 is a change again and leaves the second breadcrumb.
    center.post("NSProcessInfoThermalStateDidChangeNotification", nullptr, {{"thermalState", 0}});
    ASSERT_EQ(left.size(), 2u);

    // Further names can be added while the observer is running. The message here is the name
    // without its Notification ending, and the type is state.
    breadcrumbs->startListeningForNotification("KestrinWalletDidLockNotification");
    center.post("KestrinWalletDidLockNotification");
    EXPECT_EQ(left.back().message, "KestrinWalletDidLock");
    EXPECT_EQ(left.back().type, BreadcrumbState);
}

} // namespace
