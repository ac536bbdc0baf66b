/*
 * Lays out and draws one concealable field: a real push button over the painted card and, beside
 * it, either the value or its label in the same spot. Layout measures both and takes bounds that
 * cover both, so a toggle needs a repaint but no new layout. The row may lay the cell out several
 * times with other scales or widths, so each pass works the geometry out afresh; drawing then puts
 * the button in its final place. layoutInBounds needs the item's layout pointer set and must run
 * before drawInRect, which reuses the fonts and rectangles it stored.
 */
#include "cardui/layout/CardLayoutHiddenCell.h"

#include "appkit/widgets/FitInWidth.h"
#include "cardui/layout/CardLayout.h"
#include "cardui/layout/CardLayoutFonts.h"
#include "cardui/layout/CardLayoutHost.h"
#include "cardui/layout/CardLayoutItem.h"

#include <QCoreApplication>
#include <QPainter>
#include <QPushButton>

#include <algorithm>

namespace {

constexpr int kButtonWidth = 60;
constexpr int kButtonHeight = 25;
constexpr int kValueFontSize = 18;

// "Show" while the value is hidden, "Hide" while it is shown.
QString buttonTitle(bool showing)
{
    return showing ? QCoreApplication::translate("CardLayout", "Hide")
                   : QCoreApplication::translate("CardLayout", "Show");
}

QFont valueFont() { return namedFont(QStringLiteral("Inconsolata-Bold"), kValueFontSize); }

} // namespace

// The item only seeds the state: later toggles change m_showValue and leave the item as it was.
CardLayoutHiddenCell::CardLayoutHiddenCell(std::shared_ptr<CardLayoutItem> item)
    : m_item(std::move(item)), m_showValue(m_item->showHiddenText)
{}

// The host widget may have destroyed its child button already; the QPointer is then null and
// deleting null does nothing.
CardLayoutHiddenCell::~CardLayoutHiddenCell() { delete m_button.data(); }

int CardLayoutHiddenCell::textAlignment() const { return m_item->textAlignment; }

bool CardLayoutHiddenCell::narrows() const { return !m_item->text.isEmpty(); }

bool CardLayoutHiddenCell::isTableJustified() const { return m_item->tableAlignment; }

int CardLayoutHiddenCell::columnarLabelWidth() const
{
    if (m_item->labelAlignment != CardLayoutAlignment::kLabelColumn)
        return 0;
    return m_columnarLabelWidth > 0 ? m_columnarLabelWidth : kButtonWidth;
}

void CardLayoutHiddenCell::setColumnarLabelWidth(int width)
{
    if (m_item->labelAlignment == CardLayoutAlignment::kLabelColumn)
        m_columnarLabelWidth = width;
}

void CardLayoutHiddenCell::setBounds(const QRectF& bounds)
{
    CardLayoutCell::setBounds(bounds);
    const qreal width = bounds.width();
    // A frame from 64 to 164 in a cell cut to 144 becomes 80 wide, and a 60-wide label then starts
    // at 64 + 10 = 74.
    if (width < m_labelFrameBounds.right() && width > m_labelFrameBounds.x()) {
        m_labelFrameBounds.setWidth(width - m_labelFrameBounds.x());
        m_labelBounds.moveLeft(m_labelFrameBounds.x() + (m_labelFrameBounds.width() - m_labelBounds.width()) / 2);
    }
}

void CardLayoutHiddenCell::makeButton()
{
    CardLayoutHost* view = m_item->layout ? m_item->layout->view() : nullptr;
    QWidget* host = view ? view->widget() : nullptr;
    if (!host)
        return;
    if (!m_button) {
        m_button = new QPushButton(host);
        m_button->setObjectName(QStringLiteral("hiddenFieldButton"));
        m_button->setCheckable(true);
        m_button->resize(kButtonWidth, kButtonHeight);
        QPushButton* button = m_button;
        QObject::connect(button, &QPushButton::toggled, button,
                         [button](bool on) { button->setText(buttonTitle(on)); });
        // setChecked does not emit clicked, so the setChecked calls in this class cannot toggle
        // the value again. The destructor deletes the button, so the captured this outlives the
        // connection.
        QObject::connect(button, &QPushButton::clicked, button, [this] { toggleButton(); });
    }
    m_button->setChecked(m_showValue);
    // A new button is already unchecked, so setChecked(false) emits no toggled and the title must
    // be set here.
    m_button->setText(buttonTitle(m_showValue));
    m_button->show();
}

void CardLayoutHiddenCell::layoutInBounds(const QRectF& rect)
{
    // The base version is called because the override would squeeze label rectangles left from the
    // previous pass.
    CardLayoutCell::setBounds(QRectF(rect.x(), rect.y(), std::max<qreal>(rect.width(), 0), rect.height()));
    QRectF work(0, 0, m_bounds.width(), rect.height());
    const CardLayoutItem& item = *m_item;
    if (item.text.isEmpty()) {
        CardLayoutCell::setBounds(QRectF());
        if (m_button)
            m_button->hide();
        return;
    }
    CardLayout& layout = *item.layout;
    const TextMeasurer& measurer = layout.measurer();
    const QFont& labelFont = layout.textFontForItem(item);
    m_labelFont = m_textScale < 1 ? fontWithSize(labelFont, fontSize(labelFont) * m_textScale) : labelFont;
    m_textFont = valueFont();
    m_buttonBounds = QRectF(work.x(), work.y(), kButtonWidth, kButtonHeight);
    makeButton();

    int step = kButtonWidth;
    // The button stands at the right end of a shared label column: in a column of 80 it starts at
    // 20, and the value follows after 80 plus a blank.
    if (const int column = columnarLabelWidth(); column > 0) {
        m_buttonBounds.moveLeft(column - kButtonWidth);
        step = column;
    }
    // setX keeps the right edge, so the room shrinks too: 300 wide less a step of 60 and a blank
    // of 4 leaves 236.
    work.setX(work.x() + step + measurer.lineSize(QStringLiteral(" "), m_labelFont).width());

    const QSizeF value = measurer.lineSize(item.text, m_textFont);
    m_textBounds = QRectF(work.x(), work.y(), std::min(value.width(), work.width()), value.height());
    m_reducedFontSize = 0;
    m_valueWraps = false;
    // Never cut: shrunk, or broken into lines where the smallest size is still too wide.
    if (!item.textWraps) {
        // The smallest size follows the row's scale: 12 points at scale 1, 9 at 0.75. A zero
        // m_reducedFontSize means the value is drawn at full size.
        const FittedText fitted = fitInWidth(item.text, m_textFont, 12.0 * m_textScale, work.width(), measurer);
        if (fitted.actualFontSize != fontSize(m_textFont))
            m_reducedFontSize = fitted.actualFontSize;
        m_valueWraps = fitted.wraps;
        if (fitted.wraps)
            m_textBounds.setSize(QSizeF(std::min(fitted.size.width(), work.width()), fitted.size.height()));
    } else if (value.width() > work.width()) {
        m_valueWraps = true;
        const QSizeF wrapped = measurer.wrappedSize(item.text, m_textFont, work.width());
        m_textBounds.setSize(QSizeF(std::min(wrapped.width(), work.width()), wrapped.height()));
    }

    const QSizeF label = measurer.lineSize(item.label, m_labelFont);
    // The label shares the value's left edge and is centred on its height: 16 high beside a value
    // 40 high, it starts 12 down.
    m_labelBounds = QRectF(QPointF(work.x(), m_textBounds.y() + (m_textBounds.height() - label.height()) / 2), label);
    m_labelFrameBounds = m_labelBounds.adjusted(-3, -3, 3, 3);
    if (m_textBounds.width() > m_labelFrameBounds.width())
        m_labelFrameBounds.setWidth(m_textBounds.width());
    if (m_labelFrameBounds.x() < 0) {
        m_labelBounds.translate(-m_labelFrameBounds.x(), 0);
        m_labelFrameBounds.moveLeft(0);
    }
    m_buttonBounds.moveTop(m_textBounds.y() + (m_textBounds.height() - kButtonHeight) / 2);

    const QRectF both = m_labelFrameBounds.united(m_textBounds);
    m_bounds.setSize(QSizeF(wholePart(both.right()), wholePart(both.bottom())));
    m_descender = wholePart(measurer.descender(m_textFont));
}

void CardLayoutHiddenCell::drawInRect(QPainter& painter, const QRectF& dirty, const QRectF& inBounds)
{
    const QRectF cell = absoluteRect(inBounds);
    if (!cell.intersects(dirty))
        return;
    if (m_button) {
        // The row can move the cell after layout, so the widget gets its place only now, rounded
        // to whole units.
        m_button->setGeometry(m_buttonBounds.translated(cell.topLeft()).toRect());
        m_button->show();
        m_button->setChecked(m_showValue);
    }
    const CardLayoutItem& item = *m_item;
    CardLayoutHost* view = item.layout->view();
    if (m_showValue) {
        if (item.text.isEmpty())
            return;
        painter.setFont(m_reducedFontSize > 0 ? fontWithSize(m_textFont, m_reducedFontSize) : m_textFont);
        const qreal raise = m_reducedFontSize > 14 ? 2 : 1;
        const QRectF rect = m_textBounds.translated(cell.topLeft()).translated(0, -raise);
        // This comes before the text because it may paint a plate over the rectangle; it restores
        // the painter, so the font set above stays.
        painter.setPen(prepareReadableText(painter, view, rect, item.layout->textColor()));
        if (m_valueWraps)
            drawWrappedText(painter, rect, item.text);
        else
            painter.drawText(rect, Qt::AlignLeft | Qt::AlignTop, item.text);
    } else {
        const QRectF rect = m_labelBounds.translated(cell.topLeft());
        painter.setFont(m_labelFont);
        painter.setPen(prepareReadableText(painter, view, rect, item.layout->textColor()));
        painter.drawText(rect, Qt::AlignLeft | Qt::AlignTop, item.label);
    }
}

std::shared_ptr<CardLayoutItem> CardLayoutHiddenCell::cellAtPoint(const QPointF& point, const QRectF& inBounds)
{
    const QRectF cell = absoluteRect(inBounds);
    if (cell.contains(point) && m_textBounds.translated(cell.topLeft()).contains(point))
        return m_item;
    return nullptr;
}

void CardLayoutHiddenCell::toggleButton()
{
    m_showValue = !m_showValue;
    CardLayoutHost* view = m_item->layout ? m_item->layout->view() : nullptr;
    // After a click the button already has this state and nothing changes; a direct call to
    // toggleButton relies on it.
    if (m_button)
        m_button->setChecked(m_showValue);
    if (!view)
        return;
    if (QWidget* widget = view->widget())
        widget->update();
    if (CardLayoutDelegate* delegate = view->delegate())
        delegate->layoutViewDidToggleHiddenItem(*view, m_item->itemIndex, m_showValue);
}
