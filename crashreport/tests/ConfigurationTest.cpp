/*
 * Checks a configuration from construction to copying: its defaults, the setters that refuse bad
 * values, key and endpoint validation, callbacks, filters, plug-ins, and its dictionary and
 * telemetry forms. A refused number leaves the old value in place and logs an error, and
 * LogCapture reads the log back for comparison as exact text. Several tests alter a copy and then
 * look at the original, because the two share callbacks and feature flags while metadata and
 * plug-in lists are separate.
 */
#include "crashreport/model/NightjarConfiguration.h"
#include "crashreport/model/NightjarUser.h"

#include "crashreport/tests/LogCapture.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

// A configuration can be built without a key; it is validate() that objects, not the constructor.
TEST(NightjarConfiguration, Defaults)
{
    const NightjarConfiguration config(std::nullopt);
    EXPECT_TRUE(config.autoDetectErrors);
    EXPECT_FALSE(config.reportBackgroundAppHangs);
    EXPECT_TRUE(config.autoTrackSessions);
    EXPECT_TRUE(config.sendLaunchCrashesSynchronously);
    EXPECT_FALSE(config.attemptDeliveryOnCrash);
    EXPECT_TRUE(config.persistUser());
    EXPECT_EQ(config.releaseStage, QString("production"));
    // An absent set means no restriction, not that no stage may send.
    EXPECT_FALSE(config.enabledReleaseStages);
    ASSERT_EQ(config.redactedKeys.size(), 1u);
    EXPECT_EQ(std::get<QString>(config.redactedKeys[0]), "password");
    EXPECT_EQ(config.sendThreads, 0);
    // The largest signed 32-bit value, far above the lowest accepted threshold of 250.
    EXPECT_EQ(config.appHangThresholdMillis(), 2147483647u);
    EXPECT_EQ(config.launchDurationMillis, 5000u);
    // 254 is binary 11111110: seven flags set and the lowest bit clear.
    EXPECT_EQ(config.enabledBreadcrumbTypes, 254u);
    EXPECT_EQ(config.appType, QString("linux"));
    EXPECT_EQ(config.maxPersistedEvents(), 32u);
    EXPECT_EQ(config.maxPersistedSessions(), 128u);
    EXPECT_EQ(config.maxBreadcrumbs(), 100u);
    EXPECT_EQ(config.maxStringValueLength, 10000u);
    EXPECT_EQ(config.telemetry, 3u);
    const NightjarErrorTypes& types = config.enabledErrorTypes;
    EXPECT_TRUE(types.appHangs && types.ooms && types.thermalKills && types.unhandledExceptions && types.signals &&
                types.cppExceptions && types.machExceptions && types.unhandledRejections);
    EXPECT_FALSE(config.apiKey);
    // No service address has been configured for this build.
    EXPECT_FALSE(config.notifyURL());
    EXPECT_FALSE(config.sessionURL());
}

// A refused value changes nothing: after 249 the threshold is still 2147483647, and after 600 the
// breadcrumb limit is still 100.
TEST(NightjarConfiguration, CheckedSetters)
{
    crashreporttest::LogCapture log;
    NightjarConfiguration config(QString("key"));
    config.setAppHangThresholdMillis(249);
    EXPECT_EQ(config.appHangThresholdMillis(), 2147483647u);
    config.setMaxPersistedEvents(0);
    config.setMaxPersistedSessions(0);
    config.setMaxBreadcrumbs(600);
    EXPECT_EQ(config.maxBreadcrumbs(), 100u);
    // Zero is a legal breadcrumb limit, unlike the two persisted limits above, because its range
    // starts at 0.
    config.setMaxBreadcrumbs(0);
    EXPECT_EQ(config.maxBreadcrumbs(), 0u);
    config.setAppHangThresholdMillis(250);
    EXPECT_EQ(config.appHangThresholdMillis(), 250u);
    // Six setter calls give four lines, in call order; the accepted 0 and 250 add none.
    EXPECT_EQ(log.lines(), (QStringList{
                               "[Nightjar] [ERROR] Invalid configuration value detected. Option appHangThresholdMillis "
                               "should be greater than or equal to 250. Supplied value is 249",
                               "[Nightjar] [ERROR] Invalid configuration value detected. Option maxPersistedEvents "
                               "should be a non-zero integer. Supplied value is 0",
                               "[Nightjar] [ERROR] Invalid configuration value detected. Option maxPersistedSessions "
                               "should be a non-zero integer. Supplied value is 0",
                               "[Nightjar] [ERROR] Invalid configuration value detected. Option maxBreadcrumbs should "
                               "be an integer between 0-500. Supplied value is 600",
                           }));
    EXPECT_EQ(config.maxPersistedEvents(), 32u);
    EXPECT_EQ(config.maxPersistedSessions(), 128u);
}

// Validation has two grades of failure. A missing key throws invalid_argument, while a key of the
// wrong form logs a warning and validate() returns normally.
TEST(NightjarConfiguration, ValidationAndEndpoints)
{
    EXPECT_THROW(NightjarConfiguration(QString()).validate(), std::invalid_argument);
    try {
        NightjarConfiguration(std::nullopt).validate();
    } catch (const std::invalid_argument& error) {
        EXPECT_STREQ(error.what(), "No Nightjar API key has been provided");
    }
    crashreporttest::LogCapture log;
    NightjarConfiguration(QString("0123456789ABCDEF0123456789ABCDEF")).validate();
    EXPECT_TRUE(log.lines().isEmpty());
    // This key has 31 characters, one short. The next has the right length but ends in G, which is
    // not a hexadecimal digit. Both get the same message with the key quoted.
    NightjarConfiguration(QString("0123456789ABCDEF0123456789ABCDE")).validate();
    NightjarConfiguration(QString("0123456789ABCDEF0123456789ABCDEG")).validate();
    EXPECT_EQ(log.lines(), (QStringList{
                               "[Nightjar] [WARN] Invalid apiKey: expected a 32-character hexademical string, got "
                               "\"0123456789ABCDEF0123456789ABCDE\"",
                               "[Nightjar] [WARN] Invalid apiKey: expected a 32-character hexademical string, got "
                               "\"0123456789ABCDEF0123456789ABCDEG\"",
                           }));
    // Lower-case digits are accepted as well as the upper-case ones above.
    EXPECT_TRUE(NightjarConfiguration::isValidApiKey(QString("7f3012c169500af9c2b3b9e46ca998a1")));

    NightjarConfiguration config(QString("key"));
    // The two addresses are judged separately: the bad session address leaves no session URL,
    // while the notify address is kept.
    config.setEndpoints({"http://127.0.0.1:9/notify", "no host"});
    EXPECT_EQ(config.notifyURL(), QString("http://127.0.0.1:9/notify"));
    EXPECT_FALSE(config.sessionURL());
    // The two key warnings are still in this capture, so look at the last line.
    EXPECT_EQ(log.lines().last(), "[Nightjar] [ERROR] Invalid URL supplied for session endpoint");
    // The unchecked setter takes a bare "s" and sessionURL() hands it back, so a URL from the
    // getter has not necessarily passed a check.
    config.setEndpointsUnchecked({"n", "s"});
    EXPECT_EQ(config.sessionURL(), QString("s"));
}

TEST(NightjarConfiguration, CallbacksAndTests)
{
    crashreporttest::LogCapture log;
    NightjarConfiguration config(QString("key"));
    // Adding hands back a handle and removal goes by that handle, so the block added second stays.
    const auto first = config.addOnBreadcrumbBlock([](NightjarBreadcrumb&) { return true; });
    config.addOnBreadcrumbBlock([](NightjarBreadcrumb&) { return false; });
    EXPECT_EQ(config.onBreadcrumbBlocks().size(), 2u);
    config.removeOnBreadcrumb(first);
    EXPECT_EQ(config.onBreadcrumbBlocks().size(), 1u);
    // Null and a handle from another list get the same error line, and neither throws.
    config.removeOnSession(nullptr);
    config.removeOnSession(first); // not one of that list's
    EXPECT_EQ(log.lines(), (QStringList{"[Nightjar] [ERROR] Invalid object type passed to removeOnSession:",
                                        "[Nightjar] [ERROR] Invalid object type passed to removeOnSession:"}));
    // Copies share the callback lists and the feature flags, but not the metadata.
    NightjarConfiguration copy = config;
    copy.addOnSendErrorBlock([](NightjarEvent&) { return true; });
    EXPECT_EQ(config.onSendBlocks().size(), 1u);
    copy.featureFlagStore().addFeatureFlag("shared");
    EXPECT_EQ(config.featureFlagStore().count(), 1);
    copy.metadata().addMetadata(1, "k", "own");
    EXPECT_FALSE(config.metadata().getMetadataFromSection("own"));

    // Entries can be exact names or patterns. A pattern need not cover the full name: this one
    // ends at out_of and still accepts St12out_of_range.
    config.discardClasses = {QString("SIGABRT"), QRegularExpression("^St\\d+out_of")};
    EXPECT_TRUE(config.shouldDiscardErrorClass("SIGABRT"));
    EXPECT_TRUE(config.shouldDiscardErrorClass("St12out_of_range"));
    EXPECT_FALSE(config.shouldDiscardErrorClass("SIGSEGV"));

    // With no set given, the default stage production may send. Once the set holds just beta,
    // production is held back until releaseStage becomes beta too.
    EXPECT_TRUE(config.shouldSendForReleaseStage());
    config.enabledReleaseStages = QSet<QString>{"beta"};
    EXPECT_FALSE(config.shouldSendForReleaseStage());
    config.releaseStage = QString("beta");
    EXPECT_TRUE(config.shouldSendForReleaseStage());

    config.enabledBreadcrumbTypes = EnabledBreadcrumbState | EnabledBreadcrumbUser;
    // Type 0 passes although the two flags in the mask belong to types 6 and 7. Type 2 has no flag
    // there, and 8 is refused too.
    EXPECT_TRUE(config.shouldRecordBreadcrumbType(0));
    EXPECT_TRUE(config.shouldRecordBreadcrumbType(6));
    EXPECT_TRUE(config.shouldRecordBreadcrumbType(7));
    EXPECT_FALSE(config.shouldRecordBreadcrumbType(2));
    EXPECT_FALSE(config.shouldRecordBreadcrumbType(8));
    config.enabledBreadcrumbTypes = 0;
    EXPECT_FALSE(config.shouldRecordBreadcrumbType(7));
}

} // namespace

namespace {

// loadConfig stores endpoints unchecked, and copy() puts them through the checks. So "not a url"
// survives in the original and is lost, with an error, in the copy.
TEST(NightjarConfiguration, TheClientsCopyRunsTheCheckingSettersAgain)
{
    crashreporttest::LogCapture log;
    // The application dictionary's endpoints are stored as they are.
    NightjarConfiguration config = NightjarConfiguration::loadConfig(
        QVariantMap{{"apiKey", "k"},
                    {"endpoints", QVariantMap{{"notify", "not a url"}, {"sessions", "https://sessions.example/s"}}},
                    {"maxBreadcrumbs", 40}});
    // Comes before setUser because persistence is on by default, and the last check on this user
    // expects that nothing was kept.
    config.setPersistUser(false);
    config.setUser(QString("u1"), QString("ann@example.com"), QString("Ann"));
    config.featureFlagStore().addFeatureFlag("before");
    config.metadata().addMetadata(1, "k", "before");
    EXPECT_EQ(config.endpoints().notify, "not a url");
    // Shows that the line found after copy() comes from the copying and not from the loading.
    EXPECT_TRUE(log.lines().isEmpty());

    const NightjarConfiguration copy = config.copy();
    EXPECT_EQ(log.lines(), QStringList{"[Nightjar] [ERROR] Invalid URL supplied for notify endpoint"});
    EXPECT_EQ(copy.endpoints().notify, "");
    EXPECT_FALSE(copy.notifyURL());
    EXPECT_EQ(copy.endpoints().sessions, "https://sessions.example/s");
    EXPECT_EQ(config.endpoints().notify, "not a url");
    EXPECT_EQ(copy.maxBreadcrumbs(), 40u);
    EXPECT_EQ(copy.apiKey, QString("k"));
    EXPECT_FALSE(copy.persistUser());
    EXPECT_EQ(copy.user().id(), QString("u1"));
    EXPECT_EQ(copy.user().email(), QString("ann@example.com"));
    // Covers setUser and copy() alike: neither may store the user while persistence is off.
    EXPECT_FALSE(NightjarGetPersistedUser().id()) << "a user that is not to be kept stays unkept";

    // Empty endpoints are a build without a service: copied without a word.
    NightjarConfiguration unset(QString("k"));
    unset.setEndpointsUnchecked({"", ""});
    const NightjarConfiguration unsetCopy = unset.copy();
    // Still the one line from the first copy above.
    EXPECT_EQ(log.lines().size(), 1);
    EXPECT_FALSE(unsetCopy.notifyURL());
    EXPECT_FALSE(unsetCopy.sessionURL());

    // The copy shares the callbacks and feature flags, before and after; the metadata is its own.
    NightjarConfiguration shared = config.copy();
    // The block is added to the copy and looked up in the original, so adding to either one after
    // copying affects both.
    shared.addOnSessionBlock([](NightjarSession&) { return true; });
    EXPECT_EQ(config.onSessionBlocks().size(), 1u);
    EXPECT_EQ(shared.featureFlagStore().count(), 1);
    EXPECT_TRUE(shared.metadata().getMetadataFromSection("before"));
    shared.metadata().addMetadata(2, "k", "after");
    EXPECT_FALSE(config.metadata().getMetadataFromSection("after"));
}

TEST(NightjarConfiguration, LoadConfig)
{
    try {
        // A key of the wrong type throws, whereas the other options of a wrong type below are
        // passed over.
        NightjarConfiguration::loadConfig(QVariantMap{{"apiKey", 5}});
        ADD_FAILURE() << "a numeric key was accepted";
    } catch (const std::invalid_argument& error) {
        EXPECT_STREQ(error.what(), "Nightjar apiKey must be a string");
    }
    // Having no dictionary at all is not an error; it gives a configuration without a key.
    EXPECT_FALSE(NightjarConfiguration::loadConfig(std::nullopt).apiKey);

    crashreporttest::LogCapture log;
    // Mixes good and bad entries. A bad entry costs its own option and nothing else: the default
    // stays and loading goes on.
    const NightjarConfiguration config =
        NightjarConfiguration::loadConfig(QVariantMap{{"apiKey", "k"},
                                                      {"sendThreads", "UnhandledOnly"},
                                                      {"autoDetectErrors", 0},
                                                      {"autoTrackSessions", false},
                                                      {"enabledReleaseStages", QVariantList{"production", 3}},
                                                      {"maxBreadcrumbs", 600},
                                                      {"endpoints", QVariantMap{{"notify", "n"}, {"sessions", "s"}}},
                                                      {"releaseStage", "beta"},
                                                      {"unknown", 1}});
    EXPECT_EQ(config.apiKey, QString("k"));
    EXPECT_EQ(config.sendThreads, 1);
    // The number 0 is not taken for false, so the default of true stays. The real boolean given
    // for autoTrackSessions is applied.
    EXPECT_TRUE(config.autoDetectErrors);
    EXPECT_FALSE(config.autoTrackSessions);
    // The 3 is not a string and voids the entire list; production is not kept on its own.
    EXPECT_FALSE(config.enabledReleaseStages);
    EXPECT_EQ(config.maxBreadcrumbs(), 100u);
    EXPECT_EQ(config.endpoints().notify, "n");
    EXPECT_EQ(config.endpoints().sessions, "s");
    EXPECT_EQ(config.releaseStage, QString("beta"));
    // The wrongly typed autoDetectErrors and enabledReleaseStages are ignored without a message,
    // and the endpoints "n" and "s" draw none either. The warning about unknown keys comes after
    // the error for the refused limit.
    EXPECT_EQ(log.lines(), (QStringList{"[Nightjar] [ERROR] Invalid configuration value detected. Option "
                                        "maxBreadcrumbs should be an integer between 0-500. Supplied value is 600",
                                        "[Nightjar] [WARN] Ignoring unexpected Info.plist values: {\"unknown\":1}"}));
}

} // namespace

#include "crashreport/client/NightjarTelemetryUsage.h"

namespace {

TEST(NightjarConfiguration, DictionaryForm)
{
    NightjarConfiguration config(QString("key"));
    config.appVersion = "1.2";
    config.context = "main window";
    config.enabledReleaseStages = QSet<QString>{"production", "beta"};
    const QVariantMap dictionary = config.dictionaryRepresentation();
    // A QVariantMap keeps its keys sorted, so the list is alphabetical whatever order the fields
    // were set in. The API key is not among them.
    EXPECT_EQ(dictionary.keys(),
              (QStringList{"appType", "appVersion", "context", "enabledReleaseStages", "releaseStage"}));
    // Compares dictionaries rather than configurations, since what the dictionary leaves out, such
    // as the key, can't come back from it.
    EXPECT_EQ(NightjarConfiguration::fromDictionaryRepresentation(dictionary).dictionaryRepresentation(), dictionary);
}

// Does nothing when loaded; the tests need plug-in objects that differ by address alone.
class SilentPlugin : public NightjarPlugin {
public:
    void load(NightjarClient&) override {}
};

// The plug-ins are a set kept in the order added; a copy lists the same ones in a list of its own.
TEST(NightjarConfiguration, PlugInsAreASetThatACopyHoldsApart)
{
    NightjarConfiguration config(QString("key"));
    EXPECT_TRUE(config.plugins.empty());
    const auto first = std::make_shared<SilentPlugin>();
    const auto second = std::make_shared<SilentPlugin>();
    config.addPlugin(first);
    config.addPlugin(second);
    config.addPlugin(first);
    config.addPlugin(nullptr);
    // Shared pointers compare by address, so this checks identity and order: the repeated plug-in
    // keeps its first place and null adds no entry.
    EXPECT_EQ(config.plugins, (std::vector<std::shared_ptr<NightjarPlugin>>{first, second}));

    NightjarConfiguration copy = config.copy();
    EXPECT_EQ(copy.plugins, config.plugins);
    copy.addPlugin(std::make_shared<SilentPlugin>());
    EXPECT_EQ(copy.plugins.size(), 3u);
    EXPECT_EQ(config.plugins.size(), 2u) << "the original keeps its own list";
}

TEST(NightjarConfiguration, UsageRecord)
{
    NightjarConfiguration config(QString("key"));
    // Options left at their defaults are not listed, so a fresh configuration reports just the
    // staticallyLinked entry.
    EXPECT_EQ(NightjarTelemetryCreateUsage(config),
              (QVariantMap{{"callbacks", QVariantMap{}}, {"config", QVariantMap{{"staticallyLinked", true}}}}));
    config.addPlugin(std::make_shared<SilentPlugin>());
    EXPECT_EQ(NightjarTelemetryCreateUsage(config)->value("config").toMap().value("pluginCount"), 1);
    config.addOnBreadcrumbBlock([](NightjarBreadcrumb&) { return true; });
    config.addOnBreadcrumbBlock([](NightjarBreadcrumb&) { return true; });
    config.sendThreads = 2;
    config.enabledBreadcrumbTypes = EnabledBreadcrumbState | EnabledBreadcrumbUser;
    config.enabledErrorTypes.signals = false;
    const QVariantMap usage = *NightjarTelemetryCreateUsage(config);
    // Callbacks are reported as a count for each kind: two breadcrumb blocks give 2, and kinds
    // without any are left out.
    EXPECT_EQ(usage.value("callbacks").toMap(), (QVariantMap{{"onBreadcrumb", 2}}));
    const QVariantMap options = usage.value("config").toMap();
    EXPECT_EQ(options.value("sendThreads"), "never");
    EXPECT_EQ(options.value("enabledBreadcrumbTypes"), "state,user");
    // The seven types still on, in alphabetical order. The entry was absent from the first record,
    // when all eight were on.
    EXPECT_EQ(options.value("enabledErrorTypes"),
              "appHangs,cppExceptions,machExceptions,ooms,thermalKills,unhandledExceptions,unhandledRejections");
    // The default is 3, binary 11. With 1 the second bit is gone and the result is an empty
    // optional, so a caller has to test it before use.
    config.telemetry = 1;
    EXPECT_FALSE(NightjarTelemetryCreateUsage(config));
}

} // namespace
