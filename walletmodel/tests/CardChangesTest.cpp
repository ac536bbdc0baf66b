/*
 * Checks which keys a change record announces on a card, and in what order. A helper watches a
 * bare observable for six keys, sends the "will" round and then the "did" round, and returns what
 * was heard. The tests compare that list for a record with flags set and for a fresh one.
 */
#include "walletmodel/CardChanges.h"

#include "base/qt/KeyValueObservable.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Needs no card data, since the helper listens for keys alone.
struct Card : KeyValueObservable {};

std::vector<std::string> heardKeys(const CardChanges& changes)
{
    Card card;
    std::vector<std::string> heard;
    // Declared last, so the tokens are destroyed before the card and the list the callbacks write
    // to.
    std::vector<ObservationToken> tokens;
    for (const char* key : {"name", "fieldList", "notes", "icon", "allprops", "picture"})
        tokens.push_back(card.addObserver(
            key,
            [&](KeyValueObservable&, const std::string& k, const KeyValueChange& change) {
                heard.push_back((change.isPrior ? "will " : "did ") + k);
            },
            true));
    changes.sendWillChangeNotificationsForCard(card);
    changes.sendDidChangeNotificationsForCard(card);
    return heard;
}

} // namespace

TEST(CardChanges, NoticesNameTheFlaggedAspectsInOrderThenAllProperties)
{
    // The flags are set with the icon first, yet the name is announced first: the order is the
    // record's own. The picture flag is set and its key watched, but no picture notice is
    // expected.
    CardChanges changes;
    changes.setChangeIcon(true);
    changes.setChangeName(true);
    changes.setChangeNotes(true);
    changes.setChangeField(true);
    changes.setChangePicture(true);
    EXPECT_EQ(heardKeys(changes),
              (std::vector<std::string>{"will name", "will fieldList", "will notes", "will icon", "will allprops",
                                        "did name", "did fieldList", "did notes", "did icon", "did allprops"}));
}

TEST(CardChanges, AFreshRecordAnnouncesOnlyAllProperties)
{
    const CardChanges changes;
    EXPECT_FALSE(changes.changeName() || changes.changeField() || changes.changeNotes() || changes.changeIcon() ||
                 changes.changeScalarProperties() || changes.changeCardColor() || changes.changeTextColor() ||
                 changes.changeAttachment() || changes.changePicture() || changes.pictureIsLinked());
    EXPECT_TRUE(changes.picturePath().isNull());
    EXPECT_EQ(heardKeys(changes), (std::vector<std::string>{"will allprops", "did allprops"}));
}
