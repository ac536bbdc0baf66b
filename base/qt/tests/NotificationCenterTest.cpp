/*
 * Checks how posted notifications reach observers chosen by name, by sender, by both left open, or
 * by neither matching. Delivery happens inside post, on the posting thread, which is why the tests
 * can check results straight after the call. An observation ends when its token is cancelled,
 * replaced or outlived by nothing, and the token may survive the centre.
 */
#include "base/qt/NotificationCenter.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

TEST(NotificationCenter, ObserversChooseByNameAndSenderInTheOrderAdded)
{
    NotificationCenter center;
    // Used just for their two distinct addresses, which stand for senders; the equal values play
    // no part.
    const int cardView = 0;
    const int otherView = 0;
    std::vector<QString> heard;
    // An empty name and a null sender leave both choices open, so this observer hears both posts.
    auto any = center.addObserver({}, nullptr, [&](const Notification& note) { heard.push_back("any:" + note.name); });
    auto byName = center.addObserver("KestrinOSX_CardColorDidChange", nullptr, [&](const Notification& note) {
        heard.push_back("color:" + note.userInfo.value("color").toString());
    });
    auto bySender =
        center.addObserver({}, &cardView, [&](const Notification& note) { heard.push_back("view:" + note.name); });

    // Reaches the open observer and the one by name; the sender is not cardView, so the third
    // stays silent.
    center.post("KestrinOSX_CardColorDidChange", &otherView, {{"color", "red"}});
    center.post("KestrinOSX_IconDidChange", &cardView);

    EXPECT_EQ(heard, (std::vector<QString>{"any:KestrinOSX_CardColorDidChange", "color:red",
                                           "any:KestrinOSX_IconDidChange", "view:KestrinOSX_IconDidChange"}));
}

TEST(NotificationCenter, ObservationsEndWithTheirTokenAndMayEndWhileBeingTold)
{
    NotificationCenter center;
    int first = 0;
    int second = 0;
    ObservationToken secondToken;
    auto firstToken = center.addObserver("n", nullptr, [&](const Notification&) {
        ++first;
        secondToken.cancel();
    });
    secondToken = center.addObserver("n", nullptr, [&](const Notification&) { ++second; });
    center.post("n");
    EXPECT_EQ(first, 1);
    EXPECT_EQ(second, 0);
    // Assigning an empty token over an active one ends the observation, just as cancel does.
    firstToken = ObservationToken();
    center.post("n");
    EXPECT_EQ(first, 1);
}

TEST(NotificationCenter, TokensMayOutliveTheCentre)
{
    ObservationToken token;
    {
        NotificationCenter center;
        token = center.addObserver("n", nullptr, [](const Notification&) {});
    }
    token.cancel();
    EXPECT_FALSE(token.isActive());
}

TEST(NotificationCenter, DeliversOnThePostingThread)
{
    NotificationCenter center;
    std::thread::id deliveredOn;
    auto token =
        center.addObserver("n", nullptr, [&](const Notification&) { deliveredOn = std::this_thread::get_id(); });
    std::thread::id poster;
    std::thread thread([&] {
        poster = std::this_thread::get_id();
        center.post("n");
    });
    // Joining first makes both thread ids safe to read here, as the thread has finished writing
    // them.
    thread.join();
    EXPECT_EQ(deliveredOn, poster);
}
