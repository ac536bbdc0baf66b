#include "appkit/widgets/WindowTitleRoom.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QMessageBox>
#include <QTest>
#include <QVBoxLayout>

#include <memory>

namespace {

// Windows narrower than their titles, as the window manager shows them: a sheet with a short
// question, an alert with the bare application name as its title, and a window with a long one.
TEST(WindowTitleRoomTest, EveryKindOfWindowIsShownAtLeastAsWideAsItsTitleBarNeeds)
{
    WindowTitleRoom room;
    qApp->installEventFilter(&room);

    QDialog sheet;
    sheet.setWindowTitle("Add a Device");
    auto* layout = new QVBoxLayout(&sheet);
    layout->addWidget(new QLabel("iOS?"));
    sheet.adjustSize();

    QMessageBox alert;
    alert.setText("No.");

    QWidget window;
    window.setWindowTitle("Synchronization Complete With Messages Worth Reading");
    window.resize(60, 40);

    for (QWidget* shown : {static_cast<QWidget*>(&sheet), static_cast<QWidget*>(&alert), &window}) {
        SCOPED_TRACE(shown->windowTitle().toStdString());
        shown->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(shown));
        EXPECT_GE(shown->width(), WindowTitleRoom::neededWidth(*shown));
        // The room is for the title, over the buttons: more than the text alone.
        EXPECT_GT(WindowTitleRoom::neededWidth(*shown), QFontMetrics(shown->font()).horizontalAdvance("Kestrin"));
        shown->hide();
    }
    // Shown again, an alert is not widened twice.
    const int alertWidth = alert.width();
    alert.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&alert));
    EXPECT_EQ(alert.width(), alertWidth);
    qApp->removeEventFilter(&room);
}

} // namespace
