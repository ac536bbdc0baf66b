#pragma once
#include <QWidget>

// The grid's title bar: the text in bold 18 points, vertically centred, 10 points from the left
// (alignment 0, 3 and 4) or the right (1) edge, or centred (2); on the control background colour.
class GridHeaderView : public QWidget {
public:
    explicit GridHeaderView(QWidget* parent = nullptr);
    QString text() const { return m_text; }
    void setText(const QString& text);
    void setTextColor(const QColor& color);
    void setTextAlignment(int alignment);
    QSize sizeHint() const override { return QSize(200, 40); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_text;
    QColor m_textColor;
    int m_alignment = 0;
};
