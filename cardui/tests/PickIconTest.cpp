#include "CardTestWallet.h"

#include "app/testing/AppTestKit.h"
#include "cardui/EmojiInfo.h"
#include "cardui/IconList.h"
#include "cardui/PickIconViewController.h"

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QListWidget>
#include <QTabWidget>

namespace {

class PickIconTest : public ::testing::Test {
protected:
    apptesting::ScriptedSeams seams;
    CardTestWallet wallet;
};

TEST_F(PickIconTest, TheObjectsIconIsSelectedAndIconZeroIsNeverOffered)
{
    auto card = wallet.addCard(4);
    card->setIcon(WalletIcon(5));
    PickIconViewController picker(*card, nullptr);
    EXPECT_EQ(picker.tableView().count(), IconList::sharedIconList().count() - 1);
    EXPECT_EQ(picker.tableView().currentRow(), 4);
    EXPECT_EQ(picker.tabView().currentIndex(), 0);
    EXPECT_FALSE(picker.changed());

    card->setIcon(WalletIcon(0));
    PickIconViewController none(*card, nullptr);
    EXPECT_EQ(none.tableView().currentRow(), -1);
    QString shot;
    EXPECT_TRUE(apptesting::grabToPng(picker, "icon-picker", &shot)) << shot.toStdString();
}

TEST_F(PickIconTest, CancelAndDoneWithoutAPickWriteNothing)
{
    auto card = wallet.addCard(4);
    card->setIcon(WalletIcon(5));
    {
        PickIconViewController picker(*card, nullptr);
        picker.tableView().setCurrentRow(9);
        EXPECT_TRUE(picker.changed());
        EXPECT_EQ(picker.icon()->iconNumber(), 10);
        picker.reject();
    }
    EXPECT_EQ(card->icon()->iconNumber(), 5) << "Cancel";
    int writes = 0;
    const ObservationToken counting =
        card->addObserver("icon", [&](KeyValueObservable&, const std::string&, const KeyValueChange&) { ++writes; });
    {
        PickIconViewController picker(*card, nullptr);
        picker.done();
        EXPECT_EQ(picker.result(), QDialog::Accepted);
    }
    EXPECT_EQ(writes, 0) << "Done without a pick";
    {
        PickIconViewController picker(*card, nullptr);
        picker.tableView().setCurrentRow(9);
        picker.done();
    }
    EXPECT_EQ(card->icon()->iconNumber(), 10);
}

TEST_F(PickIconTest, SearchingAndPickingAnEmoji)
{
    auto card = wallet.addCard(4);
    PickIconViewController picker(*card, nullptr);
    picker.searchForText("grinning");
    EXPECT_FALSE(picker.searchResults().isEmpty());
    EXPECT_EQ(picker.searchResults(), EmojiInfo::find("grinning"));
    const int before = picker.collectionView().count();
    picker.searchForText("");
    EXPECT_TRUE(picker.searchResults().isEmpty());
    EXPECT_EQ(picker.collectionView().count(), before - int(EmojiInfo::find("grinning").size()))
        << "an empty search empties the search section";

    picker.selectEmojiIcon(0);
    EXPECT_EQ(picker.tableView().currentRow(), -1);
    picker.done();
    ASSERT_TRUE(card->icon().has_value());
    EXPECT_EQ(card->icon()->iconName(), "unicode:" + EmojiInfo::emojiString(0));
    EXPECT_EQ(card->icon()->defaultNumber(), 1);

    PickIconViewController again(*card, nullptr);
    EXPECT_EQ(again.tabView().currentIndex(), 1) << "an emoji icon opens the emoji tab";
    QString shot;
    EXPECT_TRUE(apptesting::grabToPng(again, "icon-picker-emoji", &shot)) << shot.toStdString();
}

TEST_F(PickIconTest, ThePanelIsCentredOnTheControlWithItsTopLevelWithIt)
{
    auto card = wallet.addCard(4);
    QWidget window;
    window.resize(600, 400);
    auto* control = new QWidget(&window);
    control->setGeometry(300, 100, 40, 20);
    window.show();
    bool ran = false;
    seams.modal.expect([&](QDialog& dialog) {
        ran = true;
        EXPECT_EQ(dialog.windowTitle(), "Pick Icon");
        const QPoint centre = control->mapToGlobal(QPoint(control->width() / 2, 0));
        EXPECT_NEAR(dialog.frameGeometry().center().x(), centre.x(), 3);
        EXPECT_NEAR(dialog.frameGeometry().top(), centre.y(), 3);
        static_cast<PickIconViewController&>(dialog).tableView().setCurrentRow(2);
        static_cast<PickIconViewController&>(dialog).done();
    });
    EXPECT_TRUE(PickIconViewController::showPickIconPanelFromView(*control, *card));
    EXPECT_TRUE(ran);
    EXPECT_EQ(card->icon()->iconNumber(), 3);
}

} // namespace
