// Sync Now when another wallet took the linked wallet's place: the program's own alert asks, as a
// sheet of the sync window, whether to merge the two. Return takes Don't Merge, which changes
// neither wallet; Merge merges the new wallet into the one at the location, which keeps its password.
#include "CurrentDocuments.h"
#include "LocationStandIns.h"
#include "SyncRunFixture.h"
#include "WalletCards.h"
#include "appkit/UserPreferences.h"
#include "appkit/testing/AppTestKit.h"
#include "sync/locations/FolderTarget.h"
#include "sync/run/SyncMain.h"
#include "sync/setup/SyncSetup.h"
#include "sync/testing/TestWallet.h"
#include "syncui/run/SyncController.h"
#include "syncui/run/SyncRunner.h"

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <set>

namespace {

class ReplacedWalletQuestion : public SyncRunFixture {
protected:
    void SetUp() override
    {
        SyncRunFixture::SetUp();
        ASSERT_NO_FATAL_FAILURE(makeWalletsThatDiffer());
        SyncSetup setup{standins::locationKinds().targetClasses};
        auto target = std::make_shared<FolderTarget>(QString::fromStdWString(dir.file("R")), QStringLiteral("Copies"));
        ErrorObject error;
        WalletTargetLink made = setup.walletTargetLinks().createTargetLinkFromTarget(target, pathA, nullptr, &error);
        ASSERT_TRUE(made.target);
        ASSERT_EQ(setup.walletTargetLinks().setDirection(0, &made, nullptr), 0);
        setup.save();
        UserPreferences::setSyncConfirm(2);

        // Synchronized once; then the user renames the wallet and makes another under its name.
        ASSERT_NO_FATAL_FAILURE(openDocument(pathA, "pa"));
        ASSERT_NO_FATAL_FAILURE(syncNow());
        ASSERT_EQ(SyncMain::lastSyncResult(), 1);
        ASSERT_TRUE(apptesting::waitUntil([&] { return documents().documents().size() == 1; }));
        documents().closeAllDocuments();
        ASSERT_TRUE(QFile::rename(pathA, QString::fromStdWString(dir.file("Family.wlt"))));
        {
            synctesting::TestWallet mine(pathA.toStdWString(), 13, L"mine");
            ASSERT_NE(mine.addCard(L"Mine", 0, L"m"), 0u);
        }
        ASSERT_NO_FATAL_FAILURE(openDocument(pathA, "mine"));
    }

    // Sync Now with the program's own alerts; `answer` drives the question once it is on the screen.
    // The user types this many wallet passwords when asked: the family's for the folder's wallet,
    // the new wallet's own for it.
    void syncNow(const std::function<void(QMessageBox&)>& answer = {}, int passwordsAsked = 0)
    {
        QMessageBox* asked = nullptr;
        bool offerDeclined = false;
        QTimer watch;
        if (answer) {
            AppSeams::setAlerts(nullptr);
            // The question, then the offer of the log a run that did not succeed makes, which the
            // user declines.
            QObject::connect(&watch, &QTimer::timeout, [&] {
                for (QWidget* window : QApplication::topLevelWidgets()) {
                    auto* box = qobject_cast<QMessageBox*>(window);
                    if (!box || !box->isVisible() || box == asked)
                        continue;
                    if (!asked) {
                        asked = box;
                        answer(*box);
                    } else if (QPushButton* no = button(*box, "No"); no && !offerDeclined) {
                        offerDeclined = true;
                        no->click();
                    }
                }
            });
            watch.start(20);
        }
        seams.modal.expect(
            [&](QDialog& window) { EXPECT_TRUE(apptesting::waitUntil([&] { return !window.isVisible(); }, 120000)); });
        for (int i = 0; i < passwordsAsked; ++i)
            seams.modal.expect([](QDialog& sheet) {
                const bool folder = sheet.findChild<QLabel*>("passwordLocation")->text().contains("Copies");
                apptesting::typeInto(sheet, "passwordField", folder ? "pa" : "mine");
                apptesting::click(sheet, "okButton");
            });
        controller.synchronizeUsingStartMethod(SyncStartMethod::SyncNow);
        EXPECT_TRUE(apptesting::waitUntil([&] { return !SyncRunner::isSyncing(); }, 60000));
        if (answer && SyncMain::lastSyncResult() != 1)
            EXPECT_TRUE(apptesting::waitUntil([&] { return offerDeclined; }, 60000));
        watch.stop();
        AppSeams::setAlerts(&seams.alerts);
        EXPECT_TRUE(seams.modal.allRun());
        EXPECT_EQ(asked != nullptr, static_cast<bool>(answer));
    }

    // The question as the user sees it: a sheet of the sync window, Don't Merge the default.
    static void expectTheQuestion(QMessageBox& box, const QString& shot)
    {
        EXPECT_TRUE(box.text().contains("on this computer is not the wallet that was synchronized with"))
            << box.text().toStdString();
        EXPECT_TRUE(box.text().contains("renamed, moved or replaced")) << box.text().toStdString();
        EXPECT_TRUE(box.informativeText().contains("opens with that wallet's password"))
            << box.informativeText().toStdString();
        ASSERT_NE(box.defaultButton(), nullptr);
        EXPECT_EQ(box.defaultButton()->text(), "Don't Merge");
        EXPECT_EQ(box.windowModality(), Qt::WindowModal);
        EXPECT_TRUE(apptesting::grabToPng(box, shot));
    }

    static QPushButton* button(QMessageBox& box, const QString& text)
    {
        for (QAbstractButton* each : box.buttons())
            if (each->text() == text)
                return qobject_cast<QPushButton*>(each);
        return nullptr;
    }

    CurrentDocuments shellDocuments;
    syncui::SyncController controller{shellDocuments, standins::locationKinds()};
};

} // namespace

TEST_F(ReplacedWalletQuestion, ReturnTakesDontMergeAndNeitherWalletChanges)
{
    const QString family = QString::fromStdWString(dir.file("Family.wlt"));
    const std::set<std::wstring> familyCards = cardNames(remoteA, L"pa");
    ASSERT_EQ(familyCards, cardNames(family, L"pa"));
    ASSERT_NO_FATAL_FAILURE(syncNow([&](QMessageBox& box) {
        expectTheQuestion(box, "sync-replaced-wallet-question");
        QTest::keyClick(&box, Qt::Key_Return);
    }));
    EXPECT_EQ(SyncMain::lastSyncResult(), 3);
    documents().closeAllDocuments();
    EXPECT_EQ(cardNames(remoteA, L"pa"), familyCards);
    EXPECT_EQ(cardNames(pathA, L"mine"), std::set<std::wstring>{L"Mine"});
    EXPECT_TRUE(cardNames(remoteA, L"mine").empty());
}

TEST_F(ReplacedWalletQuestion, MergeJoinsTheNewWalletToTheFamilyWallet)
{
    // Closed, the new wallet is not opened again after the run with the password it no longer has.
    documents().closeAllDocuments();
    ASSERT_NO_FATAL_FAILURE(syncNow(
        [&](QMessageBox& box) {
            expectTheQuestion(box, "sync-replaced-wallet-question-merge");
            QPushButton* merge = button(box, "Merge");
            ASSERT_NE(merge, nullptr);
            merge->click();
        },
        2));
    EXPECT_NE(SyncMain::lastSyncResult(), 3);
    documents().closeAllDocuments();
    const std::set<std::wstring> both{L"Shared", L"Here", L"Mine"};
    EXPECT_EQ(cardNames(remoteA, L"pa"), both);
    EXPECT_EQ(cardNames(pathA, L"pa"), both);
    EXPECT_TRUE(cardNames(pathA, L"mine").empty());
}
