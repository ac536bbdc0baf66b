/*
 * Checks the panel that edits a wallet's global card options through six groups of radio buttons.
 * A button is addressed by its option and by the value it stores, so a click can be compared
 * directly with the number in the wallet. Data runs both ways: clicks write to the wallet, and the
 * groups follow writes made elsewhere, such as by the segment control of a card pane on the same
 * wallet. The last test covers the panel's life as a window-modal sheet that deletes itself.
 */
#include "AppTestSupport.h"
#include "CardTestWallet.h"

#include "appkit/testing/AppTestKit.h"
#include "cardui/CardOptionsPanelController.h"
#include "cardui/CardViewController.h"
#include "walletmodel/ModelKeys.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QCoreApplication>
#include <QRadioButton>

namespace {

// The value whose button is on in the option's group; -1 when none is.
int checkedValue(const CardOptionsPanelController& panel, int option)
{
    // Four values cover the largest group. Smaller groups return null for the values they lack,
    // and those are skipped.
    for (int value = 0; value < 4; ++value)
        if (QRadioButton* button = panel.button(option, value); button && button->isChecked())
            return value;
    return -1;
}

// Observes each global card option while the action runs, so it also catches a write to an option
// other than the expected one. The tokens are kept until the function returns, so that the
// observation covers the whole action.
int countWrites(WalletDatabaseFile& wallet, const std::function<void()>& action)
{
    int writes = 0;
    std::vector<ObservationToken> tokens;
    for (const char* key : WalletFileKeys::GlobalCardOptions)
        tokens.push_back(
            wallet.addObserver(key, [&](KeyValueObservable&, const std::string&, const KeyValueChange&) { ++writes; }));
    action();
    return writes;
}

TEST(CardOptionsPanel, AWalletOfZerosShowsByCardInEveryGroup)
{
    CardTestWallet wallet;
    CardOptionsPanelController panel;
    panel.setWalletFile(&wallet.wallet);
    for (int option = 0; option < 6; ++option)
        EXPECT_EQ(checkedValue(panel, option), 0) << option;
    EXPECT_EQ(panel.button(5, 3)->objectName(), "hiddenFieldRememberedRadioBtn");
    EXPECT_EQ(panel.button(2, 1)->objectName(), "cornerSquareRatioBtn") << "corner option 1 is square";
    EXPECT_EQ(panel.button(2, 2)->objectName(), "cornerRoundRatioBtn");
    // There are six options, 0 to 5, and only some have a value 3. Asking for a button outside
    // that range gives null and not an error.
    EXPECT_EQ(panel.button(6, 0), nullptr);
    EXPECT_EQ(panel.button(0, 3), nullptr);
}

TEST(CardOptionsPanel, ClicksWriteOnlyChangesAndTheGroupsFollowTheStoredValues)
{
    CardTestWallet wallet;
    CardOptionsPanelController panel;
    panel.setWalletFile(&wallet.wallet);
    EXPECT_EQ(countWrites(wallet.wallet, [&] { panel.button(1, 0)->click(); }), 0) << "already on";
    EXPECT_EQ(countWrites(wallet.wallet, [&] { panel.button(1, 2)->click(); }), 1);
    EXPECT_EQ(wallet.wallet.globalCardOptionBorderShow(), 2u);

    panel.button(5, 3)->click();
    EXPECT_EQ(wallet.wallet.globalCardOptionHiddenFieldsShow(), 3u);
    // Moves from 3 to 2 and back, so that the group's fourth button is checked both as the one
    // switched on and as the one left.
    panel.button(5, 2)->click();
    EXPECT_EQ(wallet.wallet.globalCardOptionHiddenFieldsShow(), 2u);
    EXPECT_EQ(checkedValue(panel, 5), 2);
    panel.button(5, 3)->click();
    EXPECT_EQ(wallet.wallet.globalCardOptionHiddenFieldsShow(), 3u);

    wallet.wallet.setGlobalCardOptionCornerShape(1);
    EXPECT_EQ(checkedValue(panel, 2), 1) << "a write from elsewhere";
    // No button stands for 7, so the group keeps the button that was on before, although the
    // wallet now holds the new value.
    wallet.wallet.setGlobalCardOptionIconShow(7);
    EXPECT_EQ(checkedValue(panel, 3), 0) << "a value out of range changes no button";
}

TEST(CardOptionsPanel, TheStatusBarControlMovesAnOpenPanelsViewGroup)
{
    CardTestWallet wallet;
    RecordingServices services;
    CardViewController cards(wallet.wallet, services);
    CardOptionsPanelController panel;
    panel.setWalletFile(&wallet.wallet);
    // The two controllers do not know each other. The click writes the wallet's view option, and
    // the panel hears of it as an observer of the same wallet.
    cards.displayTypeControl()->findChild<QAbstractButton*>("gridSegment")->click();
    EXPECT_EQ(checkedValue(panel, 0), 2);
    cards.displayTypeControl()->findChild<QAbstractButton*>("cardFaceSegment")->click();
    EXPECT_EQ(checkedValue(panel, 0), 1);
    panel.button(0, 0)->click();
    // The control and the wallet number the modes differently: option 0, by card, is setting 2 of
    // the control.
    EXPECT_EQ(cards.cardViewSetting(), 2) << "and the panel moves the control";
}

// Two panels are open at once on different wallets, so state shared between panels would show up
// as a change in the other one.
TEST(CardOptionsPanel, TwoWalletsKeepTheirOwnOptions)
{
    CardTestWallet first;
    CardTestWallet second;
    CardOptionsPanelController panel;
    panel.setWalletFile(&first.wallet);
    CardOptionsPanelController other;
    other.setWalletFile(&second.wallet);
    panel.button(4, 2)->click();
    EXPECT_EQ(first.wallet.globalCardOptionGradientShow(), 2u);
    EXPECT_EQ(second.wallet.globalCardOptionGradientShow(), 0u);
    EXPECT_EQ(checkedValue(other, 4), 0);
}

TEST(CardOptionsPanel, ShownAsASheetItGoesAwayWithDone)
{
    CardTestWallet wallet;
    QWidget window;
    window.resize(600, 400);
    window.show();
    // QPointer turns null when the panel is destroyed, which lets the test watch an object that it
    // does not own.
    QPointer<CardOptionsPanelController> panel =
        CardOptionsPanelController::showCardOptionsPanel(window, wallet.wallet);
    ASSERT_TRUE(panel);
    EXPECT_TRUE(panel->isVisible());
    EXPECT_EQ(panel->windowModality(), Qt::WindowModal);
    QString shot;
    EXPECT_TRUE(apptesting::grabToPng(*panel, "card-options-sheet", &shot)) << shot.toStdString();
    apptesting::click(*panel, "doneButton");
    // Done hides the panel at once but leaves the object alive for now, so that code still running
    // inside the click does not lose it.
    ASSERT_TRUE(panel);
    EXPECT_FALSE(panel->isVisible());
    // No event loop runs in the test, so the deferred deletion has to be delivered by hand before
    // the pointer can become null.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(panel.isNull()) << "it deletes itself";
}

} // namespace
