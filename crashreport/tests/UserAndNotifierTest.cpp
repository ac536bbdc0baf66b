/*
 * Checks how a user is read from and turned into JSON, how it gets a default id and how it is kept
 * in the settings store, and which dictionary a notifier gives for itself. The settings test runs
 * in a child process, so its changed environment stays out of the other tests.
 */
#include "crashreport/model/NightjarNotifier.h"
#include "crashreport/model/NightjarUser.h"

#include "base/UserDefaults.h"
#include "base/testing/ScratchFolder.h"
#include "crashreport/model/NightjarSystemInfo.h"
#include "crashreport/tests/ChildProcess.h"

#include <gtest/gtest.h>

namespace {

TEST(User, JsonAndDefaultId)
{
    EXPECT_EQ(NightjarUser().toJson(), QVariantMap{});
    // The name is a number rather than a string, so it is dropped while the id and the email are
    // kept.
    const NightjarUser read = NightjarUser::initWithDictionary({{"id", "7"}, {"email", "a@b.c"}, {"name", 3}});
    EXPECT_EQ(read.toJson(), (QVariantMap{{"id", "7"}, {"email", "a@b.c"}}));

    const auto withId = NightjarUser::withDefaultId(
        NightjarUser(std::nullopt, QString("Ann"), QString("ann@example.com")), "com.velmo.Kestrin");
    ASSERT_TRUE(withId);
    EXPECT_EQ(withId->id(), NightjarSystemInfo::deviceAndAppHash("com.velmo.Kestrin"));
    EXPECT_EQ(withId->name(), QString("Ann"));
    EXPECT_EQ(withId->email(), QString("ann@example.com"));
    // An id that is already there wins over the default, and no user at all stays no user.
    EXPECT_EQ(NightjarUser::withDefaultId(read, {})->id(), QString("7"));
    EXPECT_FALSE(NightjarUser::withDefaultId(std::nullopt, {}));
}

TEST(User, PersistedInTheSettingsStore)
{
    ScratchFolder config;
    EXPECT_TRUE(crashreporttest::passesInChild([&] {
        // Set before the first use of the settings, so that they land in the scratch folder and
        // not in the real configuration of whoever runs the test.
        qputenv("XDG_CONFIG_HOME", config.qtPath().toUtf8());
        NightjarSetPersistedUser(NightjarUser(QString("1"), QString("Ann"), QString("ann@example.com")));
        bool ok = NightjarGetPersistedUser().toJson() ==
                  QVariantMap{{"id", "1"}, {"name", "Ann"}, {"email", "ann@example.com"}};
        // The second user has no name or email. Saving it must remove the first user's entries, or
        // user 2 would read back with Ann's details.
        NightjarSetPersistedUser(NightjarUser(QString("2"), std::nullopt, std::nullopt));
        const auto settings = cpplib::openUserDefaults();
        ok = ok && settings->value("NightjarUserUserId") == "2" && !settings->contains("NightjarUserName") &&
             !settings->contains("NightjarUserEmailAddress");
        return ok && NightjarGetPersistedUser().toJson() == QVariantMap{{"id", "2"}};
    }));
}

TEST(Notifier, Dictionary)
{
    const NightjarNotifier notifier;
    EXPECT_EQ(notifier.toDict().keys(), (QStringList{"name", "url", "version"}));
    EXPECT_EQ(notifier.toDict().value("name"), "OSX Nightjar Notifier");
    EXPECT_EQ(notifier.toDict().value("version"), "6.25.0");
    // The inner notifier appears in full under "dependencies", a key that the check above shows to
    // be absent when there are none.
    const NightjarNotifier withDependency("outer", "1", "u", {notifier});
    EXPECT_EQ(withDependency.toDict().value("dependencies").toList(), QVariantList{notifier.toDict()});
}

} // namespace
