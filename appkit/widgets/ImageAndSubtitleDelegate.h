#pragma once
#include <QCache>
#include <QFont>
#include <QPixmap>
#include <QStaticText>
#include <QStyledItemDelegate>

// Draws a row as a picture with a title line and a smaller subtitle line: the picture in the
// square at (x + 5, y + 3) of side h - 6, the text column from x + h + 10, the title (13 pt) in
// the upper half, the subtitle (10 pt, dimmed) in the lower half. Title: the display role;
// subtitle: subtitleRole; picture: the decoration role.
//
// Lists of thousands of rows scroll through it: each line is shaped and elided once and kept laid
// out, and each picture kept scaled to its square, so that drawing a row that was drawn before
// only copies glyphs and pixels.
class ImageAndSubtitleDelegate : public QStyledItemDelegate {
public:
    static constexpr int subtitleRole = Qt::UserRole + 1;

    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    enum class Line { Title, Subtitle };
    // The fonts follow the application's; the laid-out lines go when it changes.
    void followApplicationFont() const;
    const QFont& fontOf(Line line) const { return line == Line::Title ? m_titleFont : m_subtitleFont; }
    void drawLine(QPainter& painter, const QRect& rect, const QString& text, Line line, const QColor& colour) const;
    void drawPicture(QPainter& painter, const QRect& square, const QVariant& picture) const;

    mutable QFont m_applicationFont;
    mutable QFont m_titleFont;
    mutable QFont m_subtitleFont;
    mutable bool m_fontsMade = false;
    mutable QCache<QString, QStaticText> m_lines{2000};
    mutable QCache<QString, QPixmap> m_pictures{200};
};
