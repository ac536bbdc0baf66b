#pragma once
#include "appkit/widgets/DropShadow.h"
#include "cardui/CardFaceColors.h"
#include "cardui/layout/CardLayout.h"
#include "cardui/layout/CardLayoutHost.h"
#include "cardui/layout/CardLayoutItem.h"
#include <functional>

#include <QColor>
#include <QImage>
#include <QPainterPath>
#include <QWidget>

#include <memory>

class CardLayoutView;
class QMenu;

// Hands the card face its items.
class CardLayoutDataSource {
public:
    virtual ~CardLayoutDataSource() = default;
    virtual int numberOfItemsInLayoutView(CardLayoutView& view) = 0;
    virtual std::shared_ptr<CardLayoutItem> itemForIndex(CardLayoutView& view, int index) = 0;
};

// One card face: a card-sized rectangle centred in the view, flat or glossy in the card colour,
// with border, corners, drop shadow, picture and icon, and the card's fields laid out on top.
// Clicks on link values go to the delegate; the pointer becomes a pointing hand over them. The face
// shows what its controller last set, which the controller reads from the card.
class CardLayoutView : public QWidget, public CardLayoutHost {
    Q_OBJECT
public:
    static constexpr QSizeF kDefaultCardSize{312, 184};

    explicit CardLayoutView(QWidget* parent = nullptr);
    ~CardLayoutView() override;

    void setDataSource(CardLayoutDataSource* dataSource) { m_dataSource = dataSource; }
    void setDelegate(CardLayoutDelegate* delegate) { m_delegate = delegate; }
    // A right click on an item opens the menu this answers for it (none: no menu).
    using ItemMenu = std::function<QMenu*(const CardLayoutItem& item)>;
    void setItemMenu(ItemMenu itemMenu) { m_itemMenu = std::move(itemMenu); }
    // The item under a point of the view; none between items.
    std::shared_ptr<CardLayoutItem> itemAtPoint(const QPointF& point) const;
    // The menu of the item under the point, made ready to open; none without one.
    QMenu* menuAtPoint(const QPointF& point) const;
    // Drops the layout and, with a data source, builds a new one from its items.
    void reloadData();
    CardLayout* layout() const { return m_layout.get(); }

    QColor cardColorValue() const { return m_cardColor; }
    void setCardColor(const QColor& color);
    QColor textColor() const { return m_textColor; }
    void setTextColor(const QColor& color);
    std::optional<QColor> embossColor() const { return m_embossColor; }
    void setEmbossColor(const std::optional<QColor>& color);
    QSizeF embossOffset() const { return m_embossOffset; }
    void setEmbossOffset(const QSizeF& offset);
    bool roundedCorners() const { return m_roundedCorners; }
    void setRoundedCorners(bool rounded);
    bool border() const { return m_border; }
    void setBorder(bool border);
    bool shineEffect() const { return m_shineEffect; }
    void setShineEffect(bool shine);
    void setCardPicture(const QImage& picture);
    int picturePosition() const { return m_picturePosition; }
    void setPicturePosition(int position);
    int pictureScaling() const { return m_pictureScaling; }
    void setPictureScaling(int scaling);
    QImage cardIcon() const { return m_cardIcon; }
    void setCardIcon(const QImage& icon);
    int iconPosition() const { return m_iconPosition; }
    void setIconPosition(int position);
    // The drop shadow's offset as the platform's shadows count it: y grows upward on screen.
    QSizeF shadowOffset() const { return m_shadowOffset; }
    void setShadowOffset(const QSizeF& offset);
    qreal shadowBlur() const { return m_shadowBlur; }
    void setShadowBlur(qreal blur);
    QSizeF layoutSize() const { return m_layoutFrame.size(); }
    void setLayoutSize(const QSizeF& size);
    QRectF layoutFrame() const { return m_layoutFrame; }
    // The card's outline, rebuilt whenever the card moves, resizes or changes its corners.
    QPainterPath borderPath();

    // Draws the whole face into the painter (what a paint event draws).
    void drawRect(QPainter& painter, const QRectF& dirty);
    // The card under the text as last drawn: background, picture, icon and gloss.
    const QImage& faceImage() const { return m_face; }
    // The colours the face was last drawn in (the text colour as drawn, the gradient, the gloss).
    const CardFaceColors& faceColors() const { return m_faceColors; }
    // Each piece of text of the last drawing: where it went, its colour and the plate under it.
    struct TextOnFace {
        QRectF area;
        QColor color;
        std::optional<QColor> plate;
    };
    const QList<TextOnFace>& textsOnFace() const { return m_textsOnFace; }

    // CardLayoutHost
    QList<QRectF>& cursorRects() override { return m_cursorRects; }
    CardLayoutDelegate* delegate() const override { return m_delegate; }
    QImage cardPicture() const override { return m_cardPicture; }
    std::optional<QColor> cardColor() const override { return m_cardColor; }
    QWidget* widget() override { return this; }
    void removeTrackingAreas() override;
    ReadableText::Backing readableText(const QRectF& area, const QColor& wanted) override;

protected:
    void contextMenuEvent(QContextMenuEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    // The face must be drawn again (and the view repainted).
    void faceChanged();
    void renderFace(qreal ratio);
    void drawCardBackground(QPainter& painter);
    void drawBackgroundColor(QPainter& painter);
    void drawCardPicture(QPainter& painter);
    void drawCardIcon(QPainter& painter);
    void drawGlossEffect(QPainter& painter);
    void drawImage(QPainter& painter, const QImage& image, int position, int scaling, const QRectF& rect,
                   const QSizeF& sizeOverride);
    bool castsShadow() const { return m_shadowOffset.width() != 0 && m_shadowOffset.height() != 0; }

    CardLayoutDataSource* m_dataSource = nullptr;
    CardLayoutDelegate* m_delegate = nullptr;
    QColor m_cardColor = Qt::white;
    QColor m_textColor = Qt::black;
    std::optional<QColor> m_embossColor;
    QSizeF m_embossOffset;
    bool m_roundedCorners = false;
    bool m_border = false;
    bool m_shineEffect = true;
    QImage m_cardPicture;
    int m_picturePosition = 0;
    int m_pictureScaling = 0;
    QImage m_cardIcon;
    int m_iconPosition = 0;
    std::unique_ptr<CardLayout> m_layout;
    ItemMenu m_itemMenu;
    bool m_needsLayout = false;
    QRectF m_layoutFrame{QPointF(), kDefaultCardSize};
    QSize m_centredIn;
    QPainterPath m_borderPath;
    QRectF m_borderPathFrame;
    bool m_borderPathRounded = false;
    QSizeF m_shadowOffset;
    qreal m_shadowBlur = 0;
    QList<QRectF> m_cursorRects;
    DropShadow m_dropShadow;
    CardFaceColors m_faceColors;
    QImage m_face;
    bool m_faceDirty = true;
    QList<TextOnFace> m_textsOnFace;
    QList<QRectF> m_trackedRects;
};

// The pane that holds a card face.
class CardView : public QWidget {
    Q_OBJECT
public:
    explicit CardView(QWidget* parent = nullptr);
    CardLayoutView* cardLayoutView() const { return m_cardLayoutView; }

private:
    CardLayoutView* m_cardLayoutView;
};
