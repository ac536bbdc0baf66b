/*
 * Tests a delegate that puts a picture before an item's text. The rectangle arithmetic is checked
 * first with plain numbers; a tree view is then drawn, and the same pictureRect tells where to
 * look for each row's colour.
 */
#include "appkit/widgets/ImageAndTextDelegate.h"

#include <gtest/gtest.h>

#include <QPainter>
#include <QStandardItemModel>
#include <QTreeView>

namespace {

TEST(ImageAndTextDelegate, PictureSitsThreePointsInAndCentredRoundingUp)
{
    // 21 - 16 = 5 free points: the picture starts ceil(2.5) = 3 points down.
    EXPECT_EQ(ImageAndTextDelegate::pictureRect(QRect(10, 100, 200, 21), QSize(16, 16)), QRect(13, 103, 16, 16));
    // An even remainder needs no rounding: 20 - 16 = 4 puts the picture 2 down.
    EXPECT_EQ(ImageAndTextDelegate::pictureRect(QRect(0, 0, 200, 20), QSize(16, 16)), QRect(3, 2, 16, 16));
    // The text begins where the picture ends, 10 + 3 + 16 = 29, and loses those 19 points of
    // width: 200 - 19 = 181.
    EXPECT_EQ(ImageAndTextDelegate::textRect(QRect(10, 100, 200, 21), QSize(16, 16)), QRect(29, 100, 181, 21));
    EXPECT_EQ(ImageAndTextDelegate::textRect(QRect(0, 0, 200, 20), QSize(0, 0)), QRect(3, 0, 197, 20))
        << "without a picture the text starts 3 points in";
}

TEST(ImageAndTextDelegate, DrawsEachRowsPictureAtItsPlace)
{
    QStandardItemModel model;
    model.appendRow(new QStandardItem("Red row"));
    model.appendRow(new QStandardItem("Blue row"));
    QTreeView view;
    view.setHeaderHidden(true);
    view.setModel(&model);
    view.setItemDelegate(new ImageAndTextDelegate(
        [](const QModelIndex& index) {
            QImage picture(16, 16, QImage::Format_ARGB32);
            picture.fill(index.row() == 0 ? Qt::red : Qt::blue);
            return picture;
        },
        &view));
    view.resize(200, 100);
    // visualRect answers in viewport coordinates, so the viewport is grabbed and not the whole
    // view.
    const QImage shot = view.viewport()->grab().toImage();
    for (int row = 0; row < 2; ++row) {
        const QRect cell = view.visualRect(model.index(row, 0));
        const QRect picture = ImageAndTextDelegate::pictureRect(cell, QSize(16, 16));
        // The grabbed image counts device pixels: at a ratio of 2, the point (11, 10) is read at
        // (22, 20).
        const QColor centre = shot.pixelColor(picture.center() * shot.devicePixelRatio());
        EXPECT_EQ(centre, row == 0 ? QColor(Qt::red) : QColor(Qt::blue)) << row;
    }
    QStyleOptionViewItem option;
    option.initFrom(&view);
    const QSize plain = QStyledItemDelegate().sizeHint(option, model.index(0, 0));
    EXPECT_EQ(view.itemDelegate()->sizeHint(option, model.index(0, 0)).width(), plain.width() + 16 + 3)
        << "the natural width makes room for the picture";
}

} // namespace
