#include "AppTestSupport.h"
#include "ShellTest.h"

#include "app/AppController.h"
#include "app/WalletDocument.h"
#include "app/WalletDocumentController.h"
#include "app/WalletWindow.h"
#include "app/search/SearchController.h"
#include "app/search/SearchResultsModel.h"
#include "appkit/testing/AppTestKit.h"
#include "appkit/widgets/ImageAndSubtitleDelegate.h"
#include "walletmodel/WalletDatabaseFile.h"

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QListView>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QWheelEvent>

#include <map>

namespace {

// The shipped drawing, with a note of each row drawn and whether it was drawn under the pointer.
class WatchingDelegate : public ImageAndSubtitleDelegate {
public:
    using ImageAndSubtitleDelegate::ImageAndSubtitleDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        drawn[index.row()] = option.state.testFlag(QStyle::State_MouseOver);
        ImageAndSubtitleDelegate::paint(painter, option, index);
    }
    mutable std::map<int, bool> drawn;
};

class SearchScrollingTest : public ShellTest {
protected:
    static constexpr int kCards = 400;

    // A wallet of 400 cards that one search finds all of, searched, its results on screen.
    QListView* searchAll()
    {
        const QString path = dir.filePath("many.wlt");
        EXPECT_TRUE(makeWallet(path, "", QString(), [](WalletDatabaseFile& wallet) {
            const uint64_t category = addCategory(wallet, "Many");
            for (int n = 0; n < kCards; ++n)
                addCard(wallet, QString("Card %1").arg(n, 3, 10, QChar('0')), category);
        }));
        if (!app->openDocumentFile(QUrl::fromLocalFile(path)))
            return nullptr;
        WalletDocument* document = app->documentController().documents().value(0);
        if (!document)
            return nullptr;
        document->window()->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(document->window()));
        SearchController& search = document->window()->search();
        search.searchField()->setText("Card");
        EXPECT_EQ(search.results().rowCount(), kCards);
        return search.searchResultsTableView();
    }

    QTemporaryDir dir;
};

// Five clicks of the wheel over the results under a still pointer: the list moves by the wheel's
// lines, draws only rows it shows, and the row that came under the pointer is the hovered one.
TEST_F(SearchScrollingTest, WheelScrollingDrawsOnlyShownRowsAndHoversTheRowUnderThePointer)
{
    QListView* list = searchAll();
    ASSERT_NE(list, nullptr);
    auto* watching = new WatchingDelegate(list);
    list->setItemDelegate(watching);
    QWidget* viewport = list->viewport();
    const QPoint pointer(viewport->width() / 2, list->visualRect(list->model()->index(4, 0)).center().y());
    QTest::mouseMove(viewport, pointer);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !watching->drawn.empty(); }));
    const int before = list->verticalScrollBar()->value();

    watching->drawn.clear();
    for (int click = 0; click < 5; ++click) {
        QWheelEvent wheel(QPointF(pointer), QPointF(viewport->mapToGlobal(pointer)), QPoint(), QPoint(0, -120),
                          Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(viewport, &wheel);
    }
    const int underPointer = list->indexAt(pointer).row();
    ASSERT_TRUE(QTest::qWaitFor([&] { return watching->drawn.count(underPointer) > 0; }));

    EXPECT_EQ(list->verticalScrollBar()->value() - before, 5 * QApplication::wheelScrollLines());
    const int firstShown = list->indexAt(QPoint(1, 0)).row();
    const int lastShown = list->indexAt(QPoint(1, viewport->height() - 1)).row();
    ASSERT_GE(firstShown, 0);
    ASSERT_GE(lastShown, firstShown);
    for (const auto& [row, hovered] : watching->drawn) {
        EXPECT_GE(row, firstShown) << "a row above the shown ones was drawn";
        EXPECT_LE(row, lastShown) << "a row below the shown ones was drawn";
        EXPECT_EQ(hovered, row == underPointer) << "row " << row;
    }
    EXPECT_TRUE(watching->drawn.at(underPointer)) << "the row under the pointer is drawn hovered";
    QString png;
    EXPECT_TRUE(apptesting::grabToPng(*list->window(), "search-results-scrolled", &png)) << png.toStdString();
    app->documentController().closeAllDocuments();
}

} // namespace
