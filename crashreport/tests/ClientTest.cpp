/*
 * Checks the client side of the reporter at three levels: how a configuration becomes a request
 * for crash handlers, how the static facade behaves with no client behind it, and how a client
 * object handles errors, state and its observer. The Client tests build a NightjarClient, pass
 * errors to it and read back what the test service received at /notify, so the uploader has to go
 * idle before results are read. Log lines are compared as exact text, which makes their wording
 * part of what is tested.
 */
#include "crashreport/client/Nightjar.h"
#include "crashreport/client/NightjarClient.h"
#include "crashreport/client/NightjarCrashHandlerInstallation.h"

#include "crashreport/tests/DeliveryTestKit.h"

#include <QDir>

namespace {

using crashreporttest::DeliveryTest;
using crashreporttest::LogCapture;

TEST(CrashHandlerInstallation, WhatTheConfigurationAsksFor)
{
    struct Row {
        const char* what;
        std::function<void(NightjarConfiguration&)> configure;
        bool debugger;
        // Bit set of handlers. Turning off machExceptions and unhandledExceptions takes 15 down to
        // 6, so those two own bits 1 and 8, and 2 and 4 remain for the types still on.
        uint32_t mask;
        bool delivery;
        bool tracing;
        // Null means that the row must log nothing, not that its log goes unchecked.
        const char* line;
    };
    const Row rows[] = {
        {"all switches", [](NightjarConfiguration&) {}, false, 15, false, true, nullptr},
        {"signals and C++ only",
         [](NightjarConfiguration& c) {
             c.enabledErrorTypes.machExceptions = false;
             c.enabledErrorTypes.unhandledExceptions = false;
         },
         false, 6, false, true, nullptr},
        {"not detecting errors",
         [](NightjarConfiguration& c) {
             // Turning detection off clears the mask whatever the single error types say, and it
             // keeps delivery unarmed although attemptDeliveryOnCrash is set.
             c.autoDetectErrors = false;
             c.attemptDeliveryOnCrash = true;
         },
         false, 0, false, true, nullptr},
        {"all switches off",
         [](NightjarConfiguration& c) {
             // Thread tracing stays on with an empty mask, since it follows sendThreads and not
             // the error types.
             c.enabledErrorTypes = {false, false, false, false, false, false, false, false};
         },
         false, 0, false, true, nullptr},
        {"a debugger attached", [](NightjarConfiguration& c) { c.attemptDeliveryOnCrash = true; }, true, 0, true, true,
         "[Nightjar] [INFO] Unhandled errors will not be reported because a debugger is attached"},
        {"never send threads", [](NightjarConfiguration& c) { c.sendThreads = 2; }, false, 15, false, false, nullptr},
        {"unhandled threads only", [](NightjarConfiguration& c) { c.sendThreads = 1; }, false, 15, false, true,
         nullptr},
    };
    for (const Row& row : rows) {
        // A fresh capture for each row keeps the debugger row's message from counting against the
        // rows after it.
        LogCapture log;
        NightjarConfiguration configuration(crashreporttest::kApiKey);
        row.configure(configuration);
        const NightjarCrashHandlerRequest request = NightjarCrashHandlerRequestFor(configuration, row.debugger);
        EXPECT_EQ(request.mask, row.mask) << row.what;
        // Delivery can't be derived from the mask: the debugger row has mask 0 and is still armed.
        EXPECT_EQ(request.deliveryArmed, row.delivery) << row.what;
        EXPECT_EQ(request.threadTracing, row.tracing) << row.what;
        EXPECT_EQ(log.lines(), row.line ? QStringList{row.line} : QStringList()) << row.what;
    }
}

TEST(Facade, BeforeTheStartEveryCallOnlyLogs)
{
    LogCapture log;
    // Stops the test here, because the calls below would otherwise reach a real client.
    ASSERT_FALSE(Nightjar::client()) << "no test of this process starts the reporter";
    EXPECT_FALSE(Nightjar::user());
    EXPECT_TRUE(log.lines().isEmpty()) << "user() asks nothing of the start";
    Nightjar::notify(std::runtime_error("early"));
    Nightjar::notifyError(ErrorObject("TestDomain", 1));
    EXPECT_FALSE(Nightjar::appDidCrashLastLaunch());
    EXPECT_FALSE(Nightjar::lastRunInfo());
    EXPECT_TRUE(Nightjar::breadcrumbs().empty());
    EXPECT_FALSE(Nightjar::resumeSession());
    EXPECT_FALSE(Nightjar::context());
    EXPECT_FALSE(Nightjar::getMetadataFromSection("app"));
    EXPECT_FALSE(Nightjar::addOnSessionBlock([](NightjarSession&) { return true; }));
    const QString line = "[Nightjar] [ERROR] Ensure you have started Nightjar with startWithApiKey: before calling any "
                         "other Nightjar functions.";
    // Nine calls after user() log this line once each: two notifies, six queries or session calls,
    // and addOnSessionBlock.
    EXPECT_EQ(log.lines(), QStringList(9, line));
}

// A client that is not started: its notify pipeline and state, without crash handlers.
class Client : public DeliveryTest {
protected:
    // A test sets its own options on the fixture's configuration before this call. The value 2 for
    // sendThreads means never.
    std::unique_ptr<NightjarClient> client()
    {
        configuration.sendThreads = 2;
        return std::make_unique<NightjarClient>(configuration, locations);
    }
    // Takes the first event of each body. A body without events yields an empty map instead of
    // being skipped, so the size of the result equals the number of posts.
    std::vector<QVariantMap> events() const
    {
        std::vector<QVariantMap> list;
        for (const QVariantMap& body : service.bodies("/notify"))
            list.push_back(body.value("events").toList().value(0).toMap());
        return list;
    }
};

// Five notifications go in and two come out. Code 7 is refused by its callback, logic_error by
// discardClasses, and the int because its type is not supported.
TEST_F(Client, NotifyBlocksAndDiscardedClasses)
{
    configuration.discardClasses = {QString("std::logic_error")};
    auto reporter = client();
    reporter->notifyError(ErrorObject("TestDomain", 7), [](NightjarEvent&) { return false; });
    // A throwing callback does not veto the event: the error is logged, and the event goes out
    // with the changes made before the throw.
    reporter->notifyError(ErrorObject("TestDomain", 8), [](NightjarEvent& event) -> bool {
        event.context = "changed before the throw";
        throw std::runtime_error("callback broke");
    });
    reporter->notify(std::logic_error("discarded"));
    reporter->notify(std::make_exception_ptr(42));
    reporter->notify(std::make_exception_ptr(std::out_of_range("index")));
    ASSERT_TRUE(reporter->eventUploader().waitUntilIdle());

    const std::vector<QVariantMap> sent = events();
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0].value("context"), "changed before the throw");
    EXPECT_EQ(sent[0].value("metaData").toMap().value("nserror").toMap().value("code"), 8);
    const QVariantMap exception = sent[1];
    EXPECT_EQ(exception.value("exceptions").toList().value(0).toMap().value("errorClass"), "std::out_of_range");
    EXPECT_EQ(exception.value("exceptions").toList().value(0).toMap().value("message"), "index");
    EXPECT_EQ(exception.value("severityReason").toMap().value("type"), "handledException");
    // Compares the whole section, so an extra key fails the test as well.
    EXPECT_EQ(exception.value("metaData").toMap().value("error").toMap(),
              (QVariantMap{{"nsexception", QVariantMap{{"name", "std::out_of_range"}}},
                           {"reason", "index"},
                           {"type", "nsexception"}}));
    EXPECT_FALSE(exception.value("exceptions").toList().value(0).toMap().value("stacktrace").toList().isEmpty());

    const QStringList lines = log.lines();
    EXPECT_TRUE(lines.contains("[Nightjar] [ERROR] Error from onError callback: callback broke"));
    EXPECT_TRUE(lines.contains("[Nightjar] [INFO] Discarding event because errorClass \"std::logic_error\" matched "
                               "configuration.discardClasses"));
    EXPECT_TRUE(lines.contains("[Nightjar] [WARN] Unsupported error type passed to notify: int"));

    // Every event that went leaves an error breadcrumb.
    std::vector<NightjarBreadcrumb> trail = reporter->breadcrumbs();
    // At least two, since the trail may hold more than the crumbs of the two sent events.
    ASSERT_GE(trail.size(), 2u);
    const NightjarBreadcrumb& last = trail.back();
    EXPECT_EQ(last.type, BreadcrumbError);
    EXPECT_EQ(last.message, "std::out_of_range");
    EXPECT_EQ(
        last.metadata,
        (QVariantMap{
            {"errorClass", "std::out_of_range"}, {"unhandled", false}, {"severity", "warning"}, {"name", "index"}}));
}

TEST_F(Client, AnUnhandledNotifyIsStoredThenSent)
{
    auto reporter = client();
    reporter->notifyError(ErrorObject("TestDomain", 3), [](NightjarEvent& event) {
        event.setUnhandled(true);
        return true;
    });
    // Has to be checked before the event loop runs, while the file is still waiting.
    EXPECT_EQ(QDir(locations->events()).entryList(QDir::Files).size(), 1);
    ASSERT_TRUE(kestrintesting::runEventsUntil([&] { return !events().empty(); }, 5000));
    // The service can have the body before the uploader has finished with the file, so wait before
    // expecting an empty directory.
    ASSERT_TRUE(reporter->eventUploader().waitUntilIdle());
    EXPECT_EQ(events()[0].value("unhandled"), true);
    EXPECT_EQ(events()[0].value("severityReason").toMap().value("unhandledOverridden"), true);
    EXPECT_TRUE(QDir(locations->events()).entryList(QDir::Files).isEmpty());
}

TEST_F(Client, TheObserverHearsTheStateAtOnceThenEachChange)
{
    auto reporter = client();
    reporter->addFeatureFlag("sync", QString("on"));
    reporter->addFeatureFlag("cards");
    reporter->setContext(QString("Unlock"));
    std::vector<std::pair<int, QString>> heard;
    // A pointer any_cast gives null unless the type matches exactly, so optional<QString> and
    // QString need separate branches. Other payloads leave the text empty and are checked by their
    // code.
    reporter->setObserver([&heard](NightjarClientObserverEvent event, const std::any& value) {
        QString text;
        if (const auto* flag = std::any_cast<NightjarFeatureFlag>(&value))
            text = flag->name();
        else if (const auto* context = std::any_cast<std::optional<QString>>(&value))
            text = context->value_or("none");
        else if (const auto* name = std::any_cast<QString>(&value))
            text = *name;
        heard.emplace_back(int(event), text);
    });
    // Registration replays the present state: context (2), user (4), metadata (3), then a 0 for
    // each flag in the order added. The changes below tie 3 to addMetadata and 4 to setUser.
    ASSERT_EQ(heard.size(), 5u);
    EXPECT_EQ(heard[0], std::make_pair(2, QString("Unlock")));
    EXPECT_EQ(heard[1].first, 4);
    EXPECT_EQ(heard[2].first, 3);
    EXPECT_EQ(heard[3], std::make_pair(0, QString("sync")));
    EXPECT_EQ(heard[4], std::make_pair(0, QString("cards")));

    // Drops the replayed entries so that the changes are counted alone. Clearing two flags makes
    // one event, not two.
    heard.clear();
    reporter->clearFeatureFlags();
    reporter->metadata().addMetadata(1, "key", "section");
    reporter->setUser(QString("u9"), std::nullopt, std::nullopt);
    ASSERT_EQ(heard.size(), 3u);
    EXPECT_EQ(heard[0], std::make_pair(1, QString()));
    EXPECT_EQ(heard[1].first, 3);
    EXPECT_EQ(heard[2].first, 4);
    EXPECT_EQ(reporter->user().id(), "u9");
}

} // namespace
