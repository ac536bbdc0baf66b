/*
 * Drives the session tracker through app notifications and direct calls, then compares its current
 * session with the bodies that reached the test service. Time is a fixture member that the tracker
 * reads through a callback, so tests move the clock by adding to it instead of sleeping. Uploads
 * run in the background, which is why sent sessions are read after waiting for the uploader to go
 * idle.
 */
#include "crashreport/client/NightjarSessionTracker.h"

#include "crashreport/tests/DeliveryTestKit.h"

namespace {

using crashreporttest::DeliveryTest;
using namespace std::chrono_literals;

class SessionTracker : public DeliveryTest {
protected:
    // The clock callback captures this, so later changes to now are seen by a tracker already
    // built, and the tracker must not outlive the fixture.
    std::unique_ptr<NightjarSessionTracker> tracker(const NightjarConfiguration& config)
    {
        return std::make_unique<NightjarSessionTracker>(
            config, NightjarBundleInfo(), NightjarNotifier(), locations,
            [] { return NightjarUser(QString("u1"), std::nullopt, std::nullopt); }, [this] { return now; });
    }
    // Takes the first session of each body. A body without one adds an empty string, which makes
    // the list comparison fail instead of hiding the problem.
    QStringList sentIds(NightjarSessionTracker& tracker) const
    {
        EXPECT_TRUE(tracker.sessionUploader().waitUntilIdle());
        QStringList ids;
        for (const QVariantMap& body : service.bodies("/sessions"))
            ids.append(body.value("sessions").toList().value(0).toMap().value("id").toString());
        return ids;
    }

    NotificationCenter center;
    std::chrono::steady_clock::time_point now = std::chrono::steady_clock::now();
};

TEST_F(SessionTracker, ThirtySecondsAwayStartAnewSession)
{
    auto sessions = tracker(configuration);
    sessions->startWithNotificationCenter(center, true);
    const QString first = sessions->currentSession().value().id;
    EXPECT_EQ(sessions->currentSession()->user.id(), "u1");

    center.post("NSApplicationDidResignActiveNotification");
    // One second short of the limit, so the session survives. The 30 seconds below are exactly the
    // limit and already start a new one.
    now += 29s;
    center.post("NSApplicationDidBecomeActiveNotification");
    EXPECT_EQ(sessions->currentSession()->id, first);

    center.post("NSApplicationDidResignActiveNotification");
    now += 30s;
    // The "will" notification is enough to start the session, and the "did" that follows must not
    // start another.
    center.post("NSApplicationWillBecomeActiveNotification");
    const QString second = sessions->currentSession()->id;
    EXPECT_NE(second, first);
    center.post("NSApplicationDidBecomeActiveNotification"); // no background since: the same session
    EXPECT_EQ(sessions->currentSession()->id, second);
    EXPECT_EQ(sentIds(*sessions), (QStringList{first, second}));
}

TEST_F(SessionTracker, BecomingActiveWithoutASessionStartsOne)
{
    auto sessions = tracker(configuration);
    // With false, starting leaves the tracker without a session, unlike the true passed in the
    // test above.
    sessions->startWithNotificationCenter(center, false);
    EXPECT_FALSE(sessions->currentSession());
    center.post("NSApplicationDidBecomeActiveNotification");
    ASSERT_TRUE(sessions->currentSession());
    EXPECT_EQ(sentIds(*sessions).size(), 1);
}

TEST_F(SessionTracker, PauseResumeAndCounts)
{
    auto sessions = tracker(configuration);
    // The result tells whether a paused session was resumed. It is false here because a new one
    // starts, false below because the session is already running, and true after the pause.
    EXPECT_FALSE(sessions->resumeSession()) << "without a session one starts";
    const QString id = sessions->currentSession().value().id;
    EXPECT_FALSE(sessions->resumeSession());
    EXPECT_EQ(sessions->currentSession()->id, id);

    // True counts as unhandled and false as handled, giving 1 and 2. The call made during the
    // pause would raise the unhandled count to 2.
    sessions->incrementEventCount(true);
    sessions->incrementEventCount(false);
    sessions->incrementEventCount(false);
    sessions->pauseSession();
    EXPECT_FALSE(sessions->runningSession());
    sessions->incrementEventCount(true); // not counted while paused
    EXPECT_TRUE(sessions->resumeSession());
    ASSERT_TRUE(sessions->runningSession());
    EXPECT_EQ(sessions->runningSession()->id, id);
    EXPECT_EQ(sessions->runningSession()->unhandledCount, 1u);
    EXPECT_EQ(sessions->runningSession()->handledCount, 2u);
    // Pausing and resuming send nothing further: the session was uploaded once, when it started.
    EXPECT_EQ(sentIds(*sessions), QStringList{id});
}

TEST_F(SessionTracker, AnOnSessionBlockCanRefuseASession)
{
    // Captured by reference, so one block can accept the first session and refuse the second.
    bool refuse = false;
    configuration.addOnSessionBlock([&refuse](NightjarSession&) { return !refuse; });
    // A block that throws does not refuse the session: it is logged and the session goes ahead.
    configuration.addOnSessionBlock([](NightjarSession&) -> bool { throw std::runtime_error("broken"); });
    auto sessions = tracker(configuration);
    sessions->startNewSession();
    const QString kept = sessions->currentSession().value().id;
    refuse = true;
    sessions->startNewSession();
    // A refused start leaves the earlier session current.
    EXPECT_EQ(sessions->currentSession()->id, kept);
    EXPECT_EQ(sentIds(*sessions), QStringList{kept});
    // One error over two starts shows that the throwing block was not run again once the first had
    // refused.
    EXPECT_EQ(log.lines().filter("[Nightjar] [ERROR] Error from onSession callback: broken").size(), 1);
}

TEST_F(SessionTracker, NoSessionOutsideTheReleaseStagesOrWithoutAnEndpoint)
{
    NightjarConfiguration beta(crashreporttest::kApiKey);
    beta.setEndpoints(configuration.endpoints());
    beta.enabledReleaseStages = QSet<QString>{"production"};
    beta.releaseStage = "beta";
    auto quiet = tracker(beta);
    quiet->startNewSession();
    EXPECT_FALSE(quiet->currentSession());
    // A disabled release stage is silent. This has to be checked before the second tracker, whose
    // error goes to the same log.
    EXPECT_TRUE(log.lines().isEmpty());

    NightjarConfiguration noEndpoint(crashreporttest::kApiKey);
    noEndpoint.setEndpointsUnchecked({service.url("/notify"), ""});
    auto disabled = tracker(noEndpoint);
    disabled->startNewSession();
    EXPECT_FALSE(disabled->currentSession());
    EXPECT_EQ(log.lines(), QStringList{"[Nightjar] [ERROR] The session tracking endpoint has not been set. Session "
                                       "tracking is disabled"});
    // Covers both trackers, since they share the service.
    EXPECT_TRUE(service.requests().empty());
}

} // namespace
