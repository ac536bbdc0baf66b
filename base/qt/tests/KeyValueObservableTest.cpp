/*
 * Drives key-value observation by calling the will and did methods by hand on small objects that
 * store no values, so the tests see just what observers are told. Listeners append what they hear
 * to a vector, and comparing whole vectors checks content, order and count at once. Tokens are
 * held in locals because an observation lasts no longer than its token. The later tests change the
 * set of observers, or destroy the object, from inside a callback.
 */
#include "base/qt/KeyValueObservable.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// A model object whose "name" follows its "icon" and whose "allprops" follows both, in two steps.
class Card : public KeyValueObservable {
protected:
    // Names direct sources, one level at a time. A change of "icon" reaches "allprops" because
    // "name" lists "icon" and "allprops" lists "name"; a key with an empty set, such as "notes",
    // ends the chain.
    std::set<std::string> keyPathsForValuesAffectingValueForKey(const std::string& key) const override
    {
        if (key == "name")
            return {"icon"};
        if (key == "allprops")
            return {"name", "notes"};
        return {};
    }
};

struct Heard {
    std::string key;
    KeyValueChangeKind kind;
    std::vector<std::size_t> indexes;
    bool isPrior;
    // Compares all four fields, so an expected list also fixes the kind, the indexes and whether
    // the call came before the change.
    bool operator==(const Heard&) const = default;
};

struct Listener {
    std::vector<Heard> heard;
    // The returned function keeps a pointer to this listener, so the listener must stay in place
    // until the observation ends. The tests declare listeners before tokens, which destroys the
    // tokens first.
    KeyValueObservable::Observer observer()
    {
        return [this](KeyValueObservable&, const std::string& key, const KeyValueChange& change) {
            heard.push_back({key, change.kind, change.indexes, change.isPrior});
        };
    }
};

constexpr auto Setting = KeyValueChangeKind::Setting;

} // namespace

TEST(KeyValueObservable, ObserversHearTheirKeyAfterTheChangeAndBeforeItWhenAsked)
{
    Card card;
    Listener after;
    Listener both;
    auto a = card.addObserver("notes", after.observer());
    // The last argument asks for a call before the change as well as the one after it.
    auto b = card.addObserver("notes", both.observer(), true);

    card.willChangeValueForKey("notes");
    card.didChangeValueForKey("notes");
    // Changes a key that "notes" does not depend on, so neither list may grow.
    card.willChangeValueForKey("icon");
    card.didChangeValueForKey("icon");

    EXPECT_EQ(after.heard, (std::vector<Heard>{{"notes", Setting, {}, false}}));
    EXPECT_EQ(both.heard, (std::vector<Heard>{{"notes", Setting, {}, true}, {"notes", Setting, {}, false}}));
}

TEST(KeyValueObservable, DerivedKeysFollowTheirSourcesThroughEveryLevel)
{
    Card card;
    Listener name;
    Listener allprops;
    auto a = card.addObserver("name", name.observer());
    auto b = card.addObserver("allprops", allprops.observer(), true);

    // One change of the source gives one call for "name" and a before-and-after pair for
    // "allprops", two levels away.
    card.willChangeValueForKey("icon");
    card.didChangeValueForKey("icon");
    EXPECT_EQ(name.heard, (std::vector<Heard>{{"name", Setting, {}, false}}));
    EXPECT_EQ(allprops.heard, (std::vector<Heard>{{"allprops", Setting, {}, true}, {"allprops", Setting, {}, false}}))
        << "icon changes name, which changes allprops";

    allprops.heard.clear();
    // "notes" is a direct source of "allprops". The insertion at 2 must arrive there as Setting
    // with no indexes.
    card.willChange(KeyValueChangeKind::Insertion, {2}, "notes");
    card.didChange(KeyValueChangeKind::Insertion, {2}, "notes");
    EXPECT_EQ(allprops.heard, (std::vector<Heard>{{"allprops", Setting, {}, true}, {"allprops", Setting, {}, false}}))
        << "a derived key hears a new value, not the source's indexes";
}

TEST(KeyValueObservable, ChildListChangesCarryTheirIndexesInOrder)
{
    Card category;
    Listener children;
    auto token = category.addObserver("children", children.observer(), true);
    // The indexes are given as 4, 1 and must be heard as 1, 4, in both the prior and the later
    // call.
    category.willChange(KeyValueChangeKind::Removal, {4, 1}, "children");
    category.didChange(KeyValueChangeKind::Removal, {4, 1}, "children");
    category.willChange(KeyValueChangeKind::Insertion, {0}, "children");
    category.didChange(KeyValueChangeKind::Insertion, {0}, "children");
    EXPECT_EQ(children.heard, (std::vector<Heard>{{"children", KeyValueChangeKind::Removal, {1, 4}, true},
                                                  {"children", KeyValueChangeKind::Removal, {1, 4}, false},
                                                  {"children", KeyValueChangeKind::Insertion, {0}, true},
                                                  {"children", KeyValueChangeKind::Insertion, {0}, false}}));
}

TEST(KeyValueObservable, ObservationsEndWithTheirTokenEvenWhileBeingTold)
{
    Card card;
    int firstCalls = 0;
    int secondCalls = 0;
    int lateCalls = 0;
    // Declared before the first observer because its lambda refers to both tokens, though they are
    // filled in later.
    ObservationToken second;
    ObservationToken late;
    auto first = card.addObserver("name", [&](KeyValueObservable& object, const std::string&, const KeyValueChange&) {
        ++firstCalls;
        second.cancel(); // ends an observer not yet told
        // Keeps the added observers to one: the first round finds the token inactive and adds, the
        // second finds it active.
        if (!late.isActive())
            late = object.addObserver(
                "name", [&](KeyValueObservable&, const std::string&, const KeyValueChange&) { ++lateCalls; });
    });
    second = card.addObserver("name",
                              [&](KeyValueObservable&, const std::string&, const KeyValueChange&) { ++secondCalls; });

    // In this round the first observer cancels the second before its turn and adds the late one,
    // so the counts are 1, 0 and 0.
    card.didChangeValueForKey("name");
    EXPECT_EQ(firstCalls, 1);
    EXPECT_EQ(secondCalls, 0);
    EXPECT_EQ(lateCalls, 0) << "an observer added while telling hears the next change";
    // The first observer runs again and cancels an already cancelled token, which must do no harm.
    // The late observer now gets its first call.
    card.didChangeValueForKey("name");
    EXPECT_EQ(lateCalls, 1);

    first.cancel();
    // The first observer's count stays at 2, from the two rounds before it was cancelled.
    card.didChangeValueForKey("name");
    EXPECT_EQ(firstCalls, 2);
}

TEST(KeyValueObservable, TokensMayOutliveTheObjectAndCopiesHaveNoObservers)
{
    // Declared outside the block so that it is still active when the card is destroyed.
    ObservationToken token;
    int calls = 0;
    {
        auto card = std::make_unique<Card>();
        token =
            card->addObserver("name", [&](KeyValueObservable&, const std::string&, const KeyValueChange&) { ++calls; });
        // Copied while the original has an active observer. Announcing on the copy must leave the
        // count at 0.
        Card copy(*card);
        copy.didChangeValueForKey("name");
        EXPECT_EQ(calls, 0);
    }
    token.cancel(); // the object is gone: nothing to do
    EXPECT_FALSE(token.isActive());
}

TEST(KeyValueObservable, AnObserverMayDestroyTheObjectItObserves)
{
    auto card = std::make_unique<Card>();
    int laterCalls = 0;
    // Resetting the pointer destroys the card while its own didChangeValueForKey is still running.
    // The telling loop therefore has to notice this and stop without touching the object again.
    auto first = card->addObserver(
        "name", [&](KeyValueObservable&, const std::string&, const KeyValueChange&) { card.reset(); });
    auto later = card->addObserver(
        "name", [&](KeyValueObservable&, const std::string&, const KeyValueChange&) { ++laterCalls; });
    card->didChangeValueForKey("name");
    EXPECT_EQ(card, nullptr);
    EXPECT_EQ(laterCalls, 0) << "observers of a destroyed object are not told";
}

TEST(KeyValueObservable, AMoveIsToldOnceBeforeAndOnceAfterWithBothPlaces)
{
    Card list;
    std::vector<std::pair<bool, KeyValueMove>> heard;
    auto token = list.addObserver(
        "children",
        [&](KeyValueObservable&, const std::string&, const KeyValueChange& change) {
            // A failed assertion here leaves just the lambda, so the size check below also catches
            // a call that was not recorded.
            ASSERT_EQ(change.kind, KeyValueChangeKind::Move);
            heard.emplace_back(change.isPrior, change.move);
        },
        true);
    // Parent 7, row 3 to parent 9, row 0: four different numbers, so any two swapped fields would
    // show.
    const KeyValueMove move{7, 3, 9, 0};
    list.willMove(move, "children");
    list.didMove(move, "children");
    // Stops the test on a wrong count, since the next lines index both elements.
    ASSERT_EQ(heard.size(), 2u);
    EXPECT_TRUE(heard[0].first);
    EXPECT_FALSE(heard[1].first);
    for (const auto& [prior, told] : heard) {
        EXPECT_EQ(told.fromParent, 7u);
        EXPECT_EQ(told.fromRow, 3u);
        EXPECT_EQ(told.toParent, 9u);
        EXPECT_EQ(told.toRow, 0u);
    }
}

// An object that names the keys it announces.
class Announcing : public KeyValueObservable {
protected:
    // Accepts a single key, which makes any other key a mistake the object can detect when an
    // observer is added.
    bool announcesKey(const std::string& key) const override { return key == "name"; }
};

TEST(KeyValueObservableDeathTest, ObservingAKeyTheObjectNeverAnnouncesIsAFaultInDebugBuilds)
{
    Announcing object;
    auto token = object.addObserver("name", [](KeyValueObservable&, const std::string&, const KeyValueChange&) {});
    // In debug builds the statement must end the process with a message containing the misspelt
    // key. With NDEBUG defined the macro just runs the statement and expects no death.
    EXPECT_DEBUG_DEATH(
        {
            auto lost =
                object.addObserver("nmae", [](KeyValueObservable&, const std::string&, const KeyValueChange&) {});
        },
        "nmae");
}
