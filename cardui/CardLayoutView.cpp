/*
 * Draws one card face in two layers. Background, picture, icon and gloss go into a cached image
 * that is redrawn when marked dirty or when the pixel ratio changes; the fields are drawn over it
 * in each paint, with text colours checked against that image's pixels. Setters store a value and
 * schedule a repaint, while centring and cell layout wait for drawRect. Drawing also gathers the
 * link rectangles that the pointer is later tested against. Without a layout from reloadData the
 * face stays empty.
 */
#include "cardui/CardLayoutView.h"

#include "appkit/widgets/DropShadow.h"
#include "appkit/widgets/RoundedRectangle.h"
#include "cardui/CardFaceColors.h"
#include "cardui/ImagePlacement.h"

#include <QContextMenuEvent>
#include <QLinearGradient>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

namespace {

constexpr qreal kCornerRadius = 8;

} // namespace

// Without tracking, move events come only while a button is held, and the hand cursor over links
// would not appear on hover.
CardLayoutView::CardLayoutView(QWidget* parent) : QWidget(parent) { setMouseTracking(true); }

CardLayoutView::~CardLayoutView() { m_layout.reset(); }

void CardLayoutView::reloadData()
{
    m_layout.reset();
    if (!m_dataSource)
        return;
    const int count = m_dataSource->numberOfItemsInLayoutView(*this);
    if (count > 0) {
        m_layout = std::make_unique<CardLayout>(this);
        m_layout->setTextColor(m_textColor);
        m_layout->setEmbossColor(m_embossColor);
        m_layout->setEmbossOffset(m_embossOffset);
        for (int i = 0; i < count; ++i) {
            std::shared_ptr<CardLayoutItem> item = m_dataSource->itemForIndex(*this, i);
            // The source must return an item, as it is used unchecked. The index set here is what
            // the controller maps back to a field after a click.
            item->itemIndex = i;
            m_layout->addItemToLayout(item);
        }
        m_needsLayout = true;
    }
    // A face is drawn only under a layout.
    faceChanged();
}

void CardLayoutView::setCardColor(const QColor& color)
{
    m_cardColor = color;
    faceChanged();
}

void CardLayoutView::setTextColor(const QColor& color)
{
    // Not passed to the layout here: drawRect gives it the text colour from m_faceColors before
    // each drawing.
    m_textColor = color;
    faceChanged();
}

void CardLayoutView::setEmbossColor(const std::optional<QColor>& color)
{
    m_embossColor = color;
    // Emboss belongs to the text layer, which is drawn anew in each paint, so the cached face
    // stays valid and a plain update is enough.
    if (m_layout)
        m_layout->setEmbossColor(color);
    update();
}

void CardLayoutView::setEmbossOffset(const QSizeF& offset)
{
    m_embossOffset = offset;
    if (m_layout)
        m_layout->setEmbossOffset(offset);
    update();
}

void CardLayoutView::setRoundedCorners(bool rounded)
{
    m_roundedCorners = rounded;
    faceChanged();
}

void CardLayoutView::setBorder(bool border)
{
    m_border = border;
    faceChanged();
}

void CardLayoutView::setShineEffect(bool shine)
{
    m_shineEffect = shine;
    faceChanged();
}

void CardLayoutView::setCardPicture(const QImage& picture)
{
    m_cardPicture = picture;
    faceChanged();
}

void CardLayoutView::setPicturePosition(int position)
{
    m_picturePosition = position;
    faceChanged();
}

void CardLayoutView::setPictureScaling(int scaling)
{
    m_pictureScaling = scaling;
    faceChanged();
}

void CardLayoutView::setCardIcon(const QImage& icon)
{
    m_cardIcon = icon;
    faceChanged();
}

void CardLayoutView::setIconPosition(int position)
{
    m_iconPosition = position;
    faceChanged();
}

void CardLayoutView::setShadowOffset(const QSizeF& offset)
{
    m_shadowOffset = offset;
    faceChanged();
}

void CardLayoutView::setShadowBlur(qreal blur)
{
    m_shadowBlur = blur;
    faceChanged();
}

void CardLayoutView::setLayoutSize(const QSizeF& size)
{
    m_layoutFrame.setSize(size);
    m_needsLayout = true;
    faceChanged();
}

void CardLayoutView::faceChanged()
{
    m_faceDirty = true;
    update();
}

QPainterPath CardLayoutView::borderPath()
{
    // Background, clip and gloss all use the path: it must follow the card wherever it goes.
    if (m_borderPath.isEmpty() || m_borderPathFrame != m_layoutFrame || m_borderPathRounded != m_roundedCorners) {
        m_borderPathFrame = m_layoutFrame;
        m_borderPathRounded = m_roundedCorners;
        if (m_roundedCorners) {
            m_borderPath = roundedRectPath(m_layoutFrame, kCornerRadius);
        } else {
            m_borderPath = QPainterPath();
            m_borderPath.addRect(m_layoutFrame);
        }
    }
    return m_borderPath;
}

void CardLayoutView::removeTrackingAreas()
{
    m_trackedRects.clear();
    unsetCursor();
}

void CardLayoutView::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    drawRect(painter, QRectF(event->rect()));
}

void CardLayoutView::drawRect(QPainter& painter, const QRectF& dirty)
{
    // The card stays centred when the view is resized.
    if (m_needsLayout || size() != m_centredIn) {
        m_centredIn = size();
        // A 312 by 184 card in a view of 400 by 200 lands at (44, 8); a view smaller than the card
        // gives negative offsets, which cut the card evenly on both sides.
        m_layoutFrame.moveTopLeft(
            QPointF((width() - m_layoutFrame.width()) * 0.5, (height() - m_layoutFrame.height()) * 0.5));
        // Cells are laid out from the card's own corner; its place in the view comes in through
        // the frame passed when drawing and hit testing.
        if (m_layout)
            m_layout->layoutInBounds(QRectF(QPointF(), m_layoutFrame.size()));
        m_needsLayout = false;
        m_faceDirty = true;
    }
    // Both lists are refilled while the layout draws and would grow with each paint if not cleared
    // here.
    m_cursorRects.clear();
    m_textsOnFace.clear();
    const qreal ratio = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    // Comes before the layout draws, since readableText samples the pixels of m_face and the text
    // colour comes from m_faceColors.
    if (m_faceDirty || m_face.devicePixelRatio() != ratio)
        renderFace(ratio);
    painter.drawImage(QPointF(0, 0), m_face);
    if (m_layout) {
        painter.save();
        painter.setRenderHint(QPainter::Antialiasing);
        m_layout->setTextColor(m_faceColors.text);
        m_layout->drawInRect(painter, dirty, m_layoutFrame);
        painter.restore();
    }
    m_trackedRects = m_cursorRects;
}

void CardLayoutView::renderFace(qreal ratio)
{
    m_faceColors = CardFaceColors::forCard(m_cardColor, m_textColor, m_shineEffect);
    // Sized in device pixels and then tagged with the ratio, so painting still uses view
    // coordinates: 400 by 200 at ratio 2 makes an 800 by 400 image. A view without area gives a
    // null image, which cannot be painted on.
    m_face = QImage((QSizeF(size()) * ratio).toSize(), QImage::Format_ARGB32_Premultiplied);
    m_face.setDevicePixelRatio(ratio);
    m_face.fill(Qt::transparent);
    if (!m_face.isNull()) {
        QPainter painter(&m_face);
        painter.setRenderHint(QPainter::Antialiasing);
        drawCardBackground(painter);
    }
    m_faceDirty = false;
}

ReadableText::Backing CardLayoutView::readableText(const QRectF& area, const QColor& wanted)
{
    const qreal ratio = m_face.devicePixelRatio();
    // Turns view coordinates into image pixels and rounds outward, so that no touched pixel is
    // missed: at ratio 2 an x range of 10.25 to 15.25 becomes 20.5 to 30.5 and then 20 to 31.
    const QRect pixels = QRectF(area.topLeft() * ratio, area.size() * ratio).toAlignedRect();
    ReadableText::Backing backing = ReadableText::backingFor(wanted, ReadableText::extremesIn(m_face, pixels));
    m_textsOnFace.append({area, backing.text, backing.plate});
    return backing;
}

void CardLayoutView::drawCardBackground(QPainter& painter)
{
    if (!m_layout)
        return;
    drawBackgroundColor(painter);
    drawCardPicture(painter);
    drawCardIcon(painter);
    // A glossy face draws its own border inside the gloss step, in the card colour; the grey
    // outline is for flat faces.
    if (m_shineEffect) {
        drawGlossEffect(painter);
    } else if (m_border) {
        painter.save();
        painter.setPen(QPen(QColor::fromRgbF(0.5, 0.5, 0.5), 1));
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(borderPath());
        painter.restore();
    }
}

void CardLayoutView::drawBackgroundColor(QPainter& painter)
{
    const QPainterPath path = borderPath();
    // Shadows count y upward on screen: a negative height falls downward.
    const QPointF shadowOffset(m_shadowOffset.width(), -m_shadowOffset.height());
    // The shadow goes down first so that the card covers it. castsShadow needs both parts of the
    // offset to be nonzero: (4, -4) is drawn 4 right and 4 down, while (0, -4) draws none.
    if (castsShadow())
        m_dropShadow.draw(painter, path, shadowOffset, m_shadowBlur);
    if (!m_shineEffect) {
        painter.fillPath(path, m_cardColor);
        return;
    }
    if (castsShadow())
        painter.fillPath(path, palette().color(QPalette::Base));
    // From 0.8 of the card colour's luminosity at the top to 0.2 more at the bottom, held where the
    // text would no longer read.
    QLinearGradient gradient(m_layoutFrame.topLeft(), m_layoutFrame.bottomLeft());
    gradient.setColorAt(0, m_faceColors.gradientTop);
    gradient.setColorAt(1, m_faceColors.gradientBottom);
    painter.fillPath(path, gradient);
}

void CardLayoutView::drawCardPicture(QPainter& painter)
{
    if (m_cardPicture.isNull())
        return;
    painter.save();
    painter.setClipPath(borderPath(), Qt::IntersectClip);
    drawImage(painter, m_cardPicture, m_picturePosition, m_pictureScaling, m_layoutFrame, QSizeF());
    painter.restore();
}

void CardLayoutView::drawCardIcon(QPainter& painter)
{
    if (m_cardIcon.isNull())
        return;
    // The icon is drawn at 32 by 32 whatever its own size, placed in the card less 10 on each
    // side: 292 by 164 on the default card.
    drawImage(painter, m_cardIcon, m_iconPosition, 0, m_layoutFrame.adjusted(10, 10, -10, -10), QSizeF(32, 32));
}

void CardLayoutView::drawImage(QPainter& painter, const QImage& image, int position, int scaling, const QRectF& rect,
                               const QSizeF& sizeOverride)
{
    const QSizeF size = sizeOverride.isEmpty() ? QSizeF(image.size()) : sizeOverride;
    painter.save();
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    painter.setOpacity(1.0);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    for (const QRectF& target : imagePlacement(size, position, scaling, rect))
        painter.drawImage(target, image);
    painter.restore();
}

void CardLayoutView::drawGlossEffect(QPainter& painter)
{
    const QRectF& frame = m_layoutFrame;
    const QPainterPath path = borderPath();
    QPainterPath ellipse;
    // The ellipse is twice the card's size and its lower edge touches the card's middle line: on a
    // card at (0, 0) of 312 by 184 it spans x -156 to 468 and y -276 to 92, reaching down to 92 at
    // the centre but only about 67 at the sides.
    ellipse.addEllipse(
        QRectF(frame.x() - frame.width() / 2, frame.y() - 1.5 * frame.height(), 2 * frame.width(), 2 * frame.height()));
    painter.save();
    painter.setClipPath(path, Qt::IntersectClip);
    painter.setBrush(Qt::NoBrush);
    if (m_border) {
        painter.setPen(QPen(m_cardColor, 1));
        painter.drawPath(path);
    }
    // Intersects with the card clip set above, so what follows stays in the curved upper part of
    // the card.
    painter.setClipPath(ellipse, Qt::IntersectClip);
    if (m_border) {
        // A white edge one point above the outline, then the outline over it.
        painter.setPen(QPen(Qt::white, 2));
        painter.drawPath(path.translated(0, -1));
        painter.setPen(QPen(m_cardColor, 2));
        painter.drawPath(path);
    }
    // Weakened where it would wash light text out.
    const qreal alpha = CardFaceColors::kGlossTopAlpha * m_faceColors.glossStrength;
    QLinearGradient gloss(frame.topLeft(), QPointF(frame.x(), frame.y() + frame.height() / 2));
    // White that doubles in strength down to the middle line. fromRgbF takes an alpha from 0 to 1,
    // so 2 * alpha must not exceed 1.
    gloss.setColorAt(0, QColor::fromRgbF(1, 1, 1, float(alpha)));
    gloss.setColorAt(1, QColor::fromRgbF(1, 1, 1, float(2 * alpha)));
    painter.fillRect(QRectF(frame.x(), frame.y(), frame.width(), frame.height() / 2), gloss);
    painter.restore();
}

std::shared_ptr<CardLayoutItem> CardLayoutView::itemAtPoint(const QPointF& point) const
{
    // The frame is centred only in drawRect, so between a resize and its paint a point is still
    // matched against the old place.
    return m_layout ? m_layout->cellAtPoint(point, m_layoutFrame) : nullptr;
}

QMenu* CardLayoutView::menuAtPoint(const QPointF& point) const
{
    const std::shared_ptr<CardLayoutItem> item = itemAtPoint(point);
    return item && m_itemMenu ? m_itemMenu(*item) : nullptr;
}

void CardLayoutView::contextMenuEvent(QContextMenuEvent* event)
{
    if (QMenu* menu = menuAtPoint(event->pos())) {
        // popup returns at once, so the menu has to outlive this call.
        menu->popup(event->globalPos());
        event->accept();
        return;
    }
    QWidget::contextMenuEvent(event);
}

void CardLayoutView::mousePressEvent(QMouseEvent* event)
{
    // Taking the press brings the release, which clicks a link.
    if (event->button() == Qt::LeftButton)
        event->accept();
    else
        QWidget::mousePressEvent(event);
}

void CardLayoutView::mouseMoveEvent(QMouseEvent* event)
{
    const QPointF point = event->position();
    const bool overLink = std::any_of(m_trackedRects.begin(), m_trackedRects.end(),
                                      [&](const QRectF& rect) { return !rect.isEmpty() && rect.contains(point); });
    if (overLink)
        setCursor(Qt::PointingHandCursor);
    else
        unsetCursor();
    QWidget::mouseMoveEvent(event);
}

void CardLayoutView::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && m_layout &&
        m_layout->handleTouchAtPoint(event->position(), m_layoutFrame)) {
        event->accept();
        return;
    }
    QWidget::mouseReleaseEvent(event);
}

CardView::CardView(QWidget* parent) : QWidget(parent), m_cardLayoutView(new CardLayoutView(this))
{
    m_cardLayoutView->setObjectName(QStringLiteral("cardLayoutView"));
    auto* layout = new QVBoxLayout(this);
    // Without margins the face view fills the pane, and the card centres itself inside.
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_cardLayoutView);
}
