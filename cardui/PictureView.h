#pragma once
#include <QImage>
#include <QWidget>

// One picture, shrunk to fit (never enlarged) and centred, on a background colour.
class PictureView : public QWidget {
public:
    explicit PictureView(QWidget* parent = nullptr);

    QImage image() const { return m_image; }
    void setImage(const QImage& image);
    void setBackgroundColor(const QColor& color);
    // Where the picture is drawn now; empty without one.
    QRectF imageFrame() const;

    // The picture of that size in the frame: as it is when it fits, else shrunk keeping its
    // proportions; centred. A picture with a zero side gets an empty rectangle (nothing shown).
    static QRectF centerFrame(const QRectF& frame, const QSizeF& imageSize);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QImage m_image;
    QColor m_background;
};
