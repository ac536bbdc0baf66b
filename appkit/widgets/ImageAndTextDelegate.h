#pragma once
#include <QImage>
#include <QStyledItemDelegate>

#include <functional>

// Draws a row as a picture at its left and the text after it: the picture 3 points from the left
// edge, centred vertically (offset = ceiling((row height - picture height) / 2)); the text,
// editing included, in the rest of the row after a strip of picture width + 3 points.
class ImageAndTextDelegate : public QStyledItemDelegate {
public:
    using PictureSource = std::function<QImage(const QModelIndex&)>;

    ImageAndTextDelegate(PictureSource pictures, QObject* parent = nullptr);

    static QRect pictureRect(const QRect& cell, const QSize& picture);
    static QRect textRect(const QRect& cell, const QSize& picture);

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                              const QModelIndex& index) const override;

private:
    PictureSource m_pictures;
};
