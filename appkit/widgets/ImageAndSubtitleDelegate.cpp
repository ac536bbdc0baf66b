/*
 * Draws list rows with a picture on the left and a title above a subtitle beside it. paint first
 * lets followApplicationFont bring the fonts up to date, has the style draw the background, and
 * then adds the picture and both lines. Laid-out texts and scaled pictures are kept by key, so a
 * row painted again can skip eliding and scaling.
 */
#include "appkit/widgets/ImageAndSubtitleDelegate.h"

#include <QApplication>
#include <QIcon>
#include <QImage>
#include <QPainter>

namespace {

constexpr int kRowHeight = 36;
constexpr int kTitlePoints = 13;
constexpr int kSubtitlePoints = 10;

QFont sizedFont(const QFont& base, int points)
{
    QFont font = base;
    font.setPointSize(points);
    return font;
}

} // namespace

void ImageAndSubtitleDelegate::followApplicationFont() const
{
    const QFont application = QApplication::font();
    // The flag forces the first call through, when m_applicationFont may already compare equal.
    if (m_fontsMade && application == m_applicationFont)
        return;
    m_applicationFont = application;
    m_titleFont = sizedFont(application, kTitlePoints);
    m_subtitleFont = sizedFont(application, kSubtitlePoints);
    m_fontsMade = true;
    // The keys don't hold the font, so lines laid out in the old one have to go.
    m_lines.clear();
}

void ImageAndSubtitleDelegate::drawLine(QPainter& painter, const QRect& rect, const QString& text, Line line,
                                        const QColor& colour) const
{
    const QFont& font = fontOf(line);
    // The width is part of the key because it decides where the text is cut. The colour is not, as
    // the pen is set at each drawing, so selecting a row can reuse its line.
    const QString key = QString::number(int(line)) + u':' + QString::number(rect.width()) + u':' + text;
    QStaticText* laidOut = m_lines.object(key);
    if (!laidOut) {
        laidOut = new QStaticText(QFontMetrics(font).elidedText(text, Qt::ElideRight, rect.width()));
        laidOut->setTextFormat(Qt::PlainText);
        laidOut->prepare(QTransform(), font);
        m_lines.insert(key, laidOut);
    }
    painter.setFont(font);
    painter.setPen(colour);
    // Centred vertically in the rectangle, as a single line of that font.
    const qreal top = rect.y() + (rect.height() - QFontMetricsF(font).height()) / 2;
    painter.drawStaticText(QPointF(rect.x(), top), *laidOut);
}

void ImageAndSubtitleDelegate::drawPicture(QPainter& painter, const QRect& square, const QVariant& picture) const
{
    const int type = picture.metaType().id();
    // Icons and other convertible values are painted directly and not kept; a value that converts
    // to neither type draws nothing.
    if (type != QMetaType::QImage && type != QMetaType::QPixmap) {
        if (picture.canConvert<QIcon>())
            picture.value<QIcon>().paint(&painter, square);
        else if (picture.canConvert<QPixmap>())
            painter.drawPixmap(square, picture.value<QPixmap>());
        return;
    }
    // Scaled once to the square: a shared icon's copies share the key.
    const qint64 source =
        type == QMetaType::QImage ? picture.value<QImage>().cacheKey() : picture.value<QPixmap>().cacheKey();
    const QString key =
        QString::number(source) + u'@' + QString::number(square.width()) + u'x' + QString::number(square.height());
    QPixmap* scaled = m_pictures.object(key);
    if (!scaled) {
        const QImage image = type == QMetaType::QImage ? picture.value<QImage>() : picture.value<QPixmap>().toImage();
        // The aspect ratio is ignored, so a picture that is not square is stretched. A null one is
        // kept as a null pixmap and draws nothing.
        scaled = new QPixmap(QPixmap::fromImage(
            image.isNull() ? image : image.scaled(square.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation)));
        m_pictures.insert(key, scaled);
    }
    if (!scaled->isNull())
        painter.drawPixmap(square.topLeft(), *scaled);
}

void ImageAndSubtitleDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                     const QModelIndex& index) const
{
    followApplicationFont();
    // The row's background, selection and focus only: the style's own text and icon are not drawn.
    QStyleOptionViewItem background = option;
    background.index = index;
    background.text.clear();
    background.icon = QIcon();
    background.features &= ~(QStyleOptionViewItem::HasDisplay | QStyleOptionViewItem::HasDecoration);
    // The option is not filled from the model here, so the row's own brush has to be fetched.
    const QVariant brush = index.data(Qt::BackgroundRole);
    if (brush.isValid())
        background.backgroundBrush = qvariant_cast<QBrush>(brush);
    QApplication::style()->drawControl(QStyle::CE_ItemViewItem, &background, painter, option.widget);

    const QRect cell = option.rect;
    const int h = cell.height();
    painter->save();
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    // A row 36 high gets a picture of 30 by 30, with its text starting 46 from the left edge.
    drawPicture(*painter, QRect(cell.x() + 5, cell.y() + 3, h - 6, h - 6), index.data(Qt::DecorationRole));

    const bool highlighted = option.state & QStyle::State_Selected;
    const QPalette& palette = option.palette;
    const QColor titleColour = highlighted ? palette.highlightedText().color() : palette.text().color();
    const QColor subtitleColour =
        highlighted ? palette.highlightedText().color() : palette.color(QPalette::Disabled, QPalette::Text);
    const int textX = cell.x() + h + 10;
    // QRect's right edge is inclusive, hence the + 1: a cell 200 wide and 36 high leaves 154 for
    // text.
    const int textWidth = cell.right() + 1 - textX;
    drawLine(*painter, QRect(textX, cell.y(), textWidth, h / 2), index.data(Qt::DisplayRole).toString(), Line::Title,
             titleColour);
    drawLine(*painter, QRect(textX, cell.y() + h / 2, textWidth, h / 2), index.data(subtitleRole).toString(),
             Line::Subtitle, subtitleColour);
    // Undoes the pen, font and hint, which would otherwise carry over to the next row.
    painter->restore();
}

QSize ImageAndSubtitleDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    // Only the height is fixed; the width stays the one the base class asks for.
    return QSize(QStyledItemDelegate::sizeHint(option, index).width(), kRowHeight);
}
