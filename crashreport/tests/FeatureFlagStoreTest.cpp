/*
 * Exercises the ordered flag list through its public calls and compares its JSON form as canonical
 * text. The cases rest on one rule: a name holds one place, adding it again changes the variant
 * there, and clearing it gives the place up. Cleared places linger as empty slots that neither the
 * count nor the list shows, until enough of them gather to be compacted. Stores are local to a
 * test, so nothing carries over between cases.
 */
#include "crashreport/model/NightjarFeatureFlagStore.h"

#include "crashreport/tests/JsonText.h"
#include "crashreport/tests/LogCapture.h"

#include <gtest/gtest.h>

namespace {

using crashreporttest::canonicalJSON;

TEST(FeatureFlagStore, AddingAgainReplacesTheVariantInPlace)
{
    NightjarFeatureFlagStore store;
    store.addFeatureFlag("a", QString("1"));
    store.addFeatureFlag("b");
    store.addFeatureFlag("a", QString("2"));
    EXPECT_EQ(store.toJSON()->toJSON(),
              canonicalJSON(LR"([{"featureFlag": "a", "variant": "2"}, {"featureFlag": "b"}])"));
    EXPECT_EQ(store.count(), 2);

    store.addFeatureFlag("a"); // the variant goes, the place stays
    EXPECT_EQ(store.toJSON()->toJSON(), canonicalJSON(LR"([{"featureFlag": "a"}, {"featureFlag": "b"}])"));
}

TEST(FeatureFlagStore, ClearingThenAddingAppendsAtTheEnd)
{
    NightjarFeatureFlagStore store;
    store.addFeatureFlags({NightjarFeatureFlag("a", QString("1")), NightjarFeatureFlag("b")});
    store.clearFeatureFlag("a");
    // Clearing a name the store does not hold changes nothing, so callers need not check first.
    store.clearFeatureFlag("never added");
    store.addFeatureFlag("a");
    const QList<NightjarFeatureFlag> flags = store.allFlags();
    ASSERT_EQ(flags.size(), 2);
    EXPECT_EQ(flags[0].name(), "b");
    EXPECT_EQ(flags[1].name(), "a");
    EXPECT_FALSE(flags[1].variant());
    store.clearAll();
    EXPECT_EQ(store.count(), 0);
    EXPECT_EQ(store.toJSON()->toJSON(), canonicalJSON(L"[]"));
}

TEST(FeatureFlagStore, EmptySlotsAreCompactedAtTheThousandth)
{
    NightjarFeatureFlagStore store;
    for (int i = 0; i < 1001; ++i)
        store.addFeatureFlag(QString::number(i));
    // Clears 0 to 998, which leaves 999 empty slots and the flags 999 and 1000. One more clear
    // makes the thousandth slot and sets off the compaction, so the empty count falls from 999 to
    // 0 instead of rising to 1000.
    for (int i = 0; i < 999; ++i)
        store.clearFeatureFlag(QString::number(i));
    EXPECT_EQ(store.emptySlotCount(), 999);
    store.clearFeatureFlag("999");
    EXPECT_EQ(store.emptySlotCount(), 0);
    ASSERT_EQ(store.count(), 1);
    EXPECT_EQ(store.allFlags()[0].name(), "1000");
    store.addFeatureFlag("1000", QString("v")); // the index still finds it after compaction
    EXPECT_EQ(store.count(), 1);
    EXPECT_EQ(store.allFlags()[0].variant(), QString("v"));
}

TEST(FeatureFlagStore, FromJSON)
{
    // A variant that is not a string is dropped but its flag stays, as with x. An entry whose name
    // is not a string, or that is no object at all, is skipped without spoiling the ones after it.
    const NightjarFeatureFlagStore store = NightjarFeatureFlagStore::fromJSON(crashreporttest::parseJSON(
        LR"([{"featureFlag": "x", "variant": 5}, {"featureFlag": 3}, "y", {"featureFlag": "z", "variant": "v"}])"));
    EXPECT_EQ(store.toJSON()->toJSON(),
              canonicalJSON(LR"([{"featureFlag": "x"}, {"featureFlag": "z", "variant": "v"}])"));
    EXPECT_EQ(NightjarFeatureFlagStore::fromJSON(crashreporttest::parseJSON(LR"({"featureFlag": "x"})")).count(), 0);
    EXPECT_EQ(NightjarFeatureFlagStore::fromJSON({}).count(), 0);
}

TEST(FeatureFlagStore, FlagsWithEqualNamesAreEqual)
{
    // Equality looks at the name alone, so it cannot tell whether a variant has changed.
    EXPECT_EQ(NightjarFeatureFlag("a", QString("1")), NightjarFeatureFlag("a", QString("2")));
    EXPECT_FALSE(NightjarFeatureFlag("a") == NightjarFeatureFlag("b"));
}

TEST(FeatureFlagStore, AFlagWithoutANameIsRefused)
{
    crashreporttest::LogCapture log;
    NightjarFeatureFlagStore store;
    store.addFeatureFlag("");
    EXPECT_EQ(store.count(), 0);
    EXPECT_EQ(log.lines(), QStringList{"[Nightjar] [ERROR] Feature flag name must not be empty"});
}

} // namespace
