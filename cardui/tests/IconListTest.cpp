/*
 * Tests how an icon turns into a picture, a label or a path. The fixture tests write a small
 * folder of coloured pictures and build lists on it, so a pixel's colour tells which of the two
 * picture sets was read. The later tests use the shared list or default-built lists, and draw an
 * emoji from an icon name that starts with "unicode:". The classic preference is shared state that
 * a list follows, so the fixture sets it to false before and after each of its tests.
 */
#include "cardui/IconList.h"
#include "appkit/UserPreferences.h"
#include "base/testing/ScratchFolder.h"
#include "walletdb/BuiltInCardTypes.h"
#include "walletdb/CardTypeDefinition.h"
#include "walletmodel/WalletDatabaseFile.h"

#include <gtest/gtest.h>

#include <QFile>

#include <set>

namespace {

// A folder of pictures and a list of names: "A.png" (classic red, current blue), "Missing.png"
// (no picture yet) and "B.png" (classic only).
class IconListTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        UserPreferences::setUseClassicIcons(false);
        QFile names(dir.filePath("names.json"));
        ASSERT_TRUE(names.open(QIODevice::WriteOnly));
        names.write(R"(["A.png", "Missing.png", "B.png"])");
        // Closing flushes the names to disk before a test builds a list from the file.
        names.close();
        // The sizes differ so that scaling shows: 40 by 40 has to shrink and 20 by 20 has to grow
        // to give a 32 by 32 picture. The icon2015_ prefix marks a file of the current set, the
        // bare name one of the classic set.
        writePicture("A.png", Qt::red, QSize(40, 40));
        writePicture("icon2015_A.png", Qt::blue, QSize(20, 20));
        writePicture("B.png", Qt::green, QSize(32, 32));
    }
    void TearDown() override { UserPreferences::setUseClassicIcons(false); }
    void writePicture(const QString& name, Qt::GlobalColor color, QSize size)
    {
        QImage picture(size, QImage::Format_ARGB32);
        picture.fill(color);
        // A failed assertion leaves only this helper; the caller carries on with the failure
        // recorded.
        ASSERT_TRUE(picture.save(dir.filePath(name)));
    }
    ScratchFolder dir;
};

TEST_F(IconListTest, PicturesComeInTwoSizesAndOnlyForIndicesInTheList)
{
    IconList list(dir.filePath("names.json"), dir.qtPath());
    ASSERT_EQ(list.count(), 3);
    EXPECT_TRUE(list.iconImageAtIndex(-1).isNull());
    EXPECT_TRUE(list.iconImageAtIndex(3).isNull());
    EXPECT_TRUE(list.iconSmallImageAtIndex(3).isNull());
    // Index 0 is A.png in the names, drawn here from the blue 20 by 20 file: 32 by 32 for the
    // large picture and 16 by 16 for the small one.
    const QImage large = list.iconImageAtIndex(0);
    EXPECT_EQ(large.size(), QSize(32, 32));
    EXPECT_EQ(large.pixelColor(16, 16), QColor(Qt::blue)) << "the current set";
    EXPECT_EQ(list.iconSmallImageAtIndex(0).size(), QSize(16, 16));
}

TEST_F(IconListTest, AMissingPictureIsNoneAndTriedAgain)
{
    IconList list(dir.filePath("names.json"), dir.qtPath());
    EXPECT_TRUE(list.iconImageAtIndex(1).isNull());
    EXPECT_TRUE(list.iconImageAtIndex(1).isNull());
    // The file appears only after two failed requests on the same list, so the next request has to
    // look on disk again instead of remembering the failure.
    writePicture("icon2015_Missing.png", Qt::yellow, QSize(32, 32));
    EXPECT_EQ(list.iconImageAtIndex(1).pixelColor(5, 5), QColor(Qt::yellow));
    EXPECT_TRUE(list.iconImageAtIndex(2).isNull()) << "B has no picture in the current set";
}

TEST_F(IconListTest, ChangingTheClassicPreferenceSwitchesTheSetOfTheNextPicture)
{
    IconList list(dir.filePath("names.json"), dir.qtPath());
    EXPECT_EQ(list.iconImageAtIndex(0).pixelColor(16, 16), QColor(Qt::blue));
    // The same list is asked again after the switch, so a picture it already loaded from the blue
    // file must not be handed out for the classic set. Index 2 now gives green, because B.png
    // exists in the classic set alone.
    UserPreferences::setUseClassicIcons(true);
    EXPECT_TRUE(list.useClassicIcons());
    EXPECT_EQ(list.iconImageAtIndex(0).pixelColor(16, 16), QColor(Qt::red));
    EXPECT_EQ(list.iconSmallImageAtIndex(0).pixelColor(8, 8), QColor(Qt::red));
    EXPECT_EQ(list.iconImageAtIndex(2).pixelColor(16, 16), QColor(Qt::green));
    UserPreferences::setUseClassicIcons(false);
    EXPECT_EQ(list.iconImageAtIndex(0).pixelColor(16, 16), QColor(Qt::blue));
    IconList classic(dir.filePath("names.json"), dir.qtPath());
    UserPreferences::setUseClassicIcons(true);
    IconList startsClassic(dir.filePath("names.json"), dir.qtPath());
    EXPECT_TRUE(startsClassic.useClassicIcons()) << "taken from the preference when made";
}

TEST_F(IconListTest, PathsAndLabels)
{
    IconList list(dir.filePath("names.json"), dir.qtPath());
    EXPECT_TRUE(list.getImagePathForIcon(WalletIcon(-1)).isNull());
    EXPECT_TRUE(list.getImagePathForIcon(WalletIcon(3)).isNull());
    EXPECT_EQ(list.getImagePathForIcon(WalletIcon(0)), dir.filePath("icon2015_A.png"));
    EXPECT_TRUE(list.getImagePathForIcon(IconList::iconForEmoji("😀")).isNull());

    // The labels are the bundle's.
    EXPECT_EQ(list.getLabelForIcon(WalletIcon(1)), "Folder");
    // With a number of -1, or one beyond the labels such as 5000, the icon's own name serves as
    // the label.
    EXPECT_EQ(list.getLabelForIcon(WalletIcon(-1, "Custom", 1)), "Custom");
    EXPECT_EQ(list.getLabelForIcon(WalletIcon(5000, "Far", 1)), "Far") << "past the label list";
}

TEST(IconListShared, AnIconWithoutANumberDrawsItsDefaultNumber)
{
    IconList& list = IconList::sharedIconList();
    EXPECT_GE(list.count(), 64);
    const QImage three = list.iconImageAtIndex(3);
    ASSERT_FALSE(three.isNull());
    // The number is -1 and the name is null, so the third argument decides the picture, here 3.
    // Comparing with icon 4 below shows that the pictures really differ by number.
    EXPECT_EQ(list.getImageForIcon(WalletIcon(-1, QString(), 3)), three);
    EXPECT_EQ(list.getSmallImageForIcon(WalletIcon(-1, QString(), 3)), list.iconSmallImageAtIndex(3));
    EXPECT_NE(list.getImageForIcon(WalletIcon(4)), three);
    EXPECT_EQ(list.walletIconList().size(), list.count());
    EXPECT_EQ(list.indexForIcon(WalletIcon(7)), 7);
    EXPECT_EQ(list.iconForIndex(7).iconNumber(), 7);
}

TEST(IconListShared, EveryBuiltInIconHasAPictureInBothSets)
{
    // A set drops duplicates, so an icon number used by several card types is checked once.
    std::set<int> numbers{int(WalletDatabaseFile::defaultCategoryIconNumber())};
    for (uint32_t type = 0; type < DBWallet::kBuiltInCardTypeCount; ++type)
        numbers.insert(DBWallet::getDefaultIconForCardType(type));
    // One list per set, so that the two pictures of a number can be compared side by side.
    IconList current;
    current.setUseClassicIcons(false);
    IconList classic;
    classic.setUseClassicIcons(true);
    for (int number : numbers) {
        EXPECT_EQ(current.iconImageAtIndex(number).size(), QSize(32, 32)) << number;
        EXPECT_EQ(classic.iconImageAtIndex(number).size(), QSize(32, 32)) << number;
        EXPECT_NE(current.iconImageAtIndex(number), classic.iconImageAtIndex(number)) << number;
        EXPECT_FALSE(current.getLabelForIcon(WalletIcon(number)).isEmpty()) << number;
    }
    EXPECT_FALSE(current.namedImage("ShortcutOverlay16.png").isNull());
    EXPECT_FALSE(current.namedImage("ShortcutOverlay32.png").isNull());
}

TEST(IconListEmoji, AnEmojiIconIsDrawnAsAPicture)
{
    IconList& list = IconList::sharedIconList();
    // The emoji is carried in the name. The number is -1 and the default number 1, which is the
    // icon drawn when the name holds no emoji.
    const WalletIcon emoji = IconList::iconForEmoji("😀");
    EXPECT_EQ(emoji.iconName(), "unicode:😀");
    EXPECT_EQ(emoji.defaultNumber(), 1);
    EXPECT_EQ(emoji.iconNumber(), -1);
    const QImage picture = list.getImageForIcon(emoji);
    ASSERT_FALSE(picture.isNull());
    // The height may differ from 32 by up to 6 pixels, so the checks below use the picture's own
    // width and height.
    EXPECT_NEAR(picture.height(), 32, 6);
    int opaque = 0;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            opaque += picture.pixelColor(x, y).alpha() > 0;
    // For a 32 by 32 picture this asks for more than 1024 / 4 = 256 pixels that are not fully
    // transparent.
    EXPECT_GT(opaque, picture.width() * picture.height() / 4) << "something is drawn";
    EXPECT_EQ(picture.pixelColor(0, 0).alpha(), 0) << "on a transparent ground";
    EXPECT_NE(picture, list.iconImageAtIndex(1)) << "not the default icon";
    int coloured = 0;
    // Saturation above 100 of 255 leaves out black, white and grey, which a plain outline would
    // consist of. At 32 by 32 more than 128 such pixels are needed.
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            coloured += picture.pixelColor(x, y).alpha() > 0 && picture.pixelColor(x, y).hsvSaturation() > 100;
    EXPECT_GT(coloured, picture.width() * picture.height() / 8) << "in colour, not the system font's outline";

    EXPECT_EQ(list.getLabelForIcon(emoji), "unicode:😀");
    // The index is 0 although the icon's number is -1, so a caller can't recognise an emoji by a
    // negative index.
    EXPECT_EQ(list.indexForIcon(emoji), 0);
    EXPECT_EQ(IconList::emojiNameFromIcon(emoji), "😀");
    EXPECT_TRUE(IconList::emojiNameFromIconName("unicode:").isNull());
    EXPECT_TRUE(IconList::emojiNameFromIconName("emoji:😀").isNull());
    EXPECT_TRUE(IconList::emojiImageFromIconName("unicode:", QSize(32, 32)).isNull());
    // "unicode:" alone is no emoji: the default icon is drawn.
    EXPECT_EQ(list.getImageForIcon(WalletIcon(-1, "unicode:", 1)), list.iconImageAtIndex(1));
}

} // namespace
