/*
 * Gives the layout tests text sizes that depend on no installed font, a widget that acts as the
 * layout's host and delegate, and short ways to build items. The view owns one layout at a time,
 * which draws through it and reports back to it. The card size of 312 by 184 is repeated in the
 * constructor, load, render and paintEvent and has to agree in all of them.
 */
#include "LayoutTestSupport.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

namespace layouttesting {

QSizeF FixedAdvanceMeasurer::lineSize(const QString& text, const QFont& font) const
{
    // A default QSizeF has sides of -1, so an empty text is isEmpty() but not zero in sums.
    if (text.isEmpty())
        return {};
    return {text.size() * fontSize(font) / 2, fontSize(font)};
}

QSizeF FixedAdvanceMeasurer::blockSize(const QString& text, const QFont& font, qreal width) const
{
    if (text.isEmpty())
        return {};
    const qreal advance = fontSize(font) / 2;
    // At least one character goes on a line, which also keeps the next division from dividing by
    // zero. Ten characters of 6 points in a width of 20 go three to a line, so four lines: 18 by
    // 48.
    const qsizetype perLine = std::max<qsizetype>(1, qsizetype(width / advance));
    const qsizetype lines = (text.size() + perLine - 1) / perLine;
    return {std::min(text.size(), perLine) * advance, lines * fontSize(font)};
}

const FixedAdvanceMeasurer& FixedAdvanceMeasurer::instance()
{
    static const FixedAdvanceMeasurer measurer;
    return measurer;
}

TestCardView::TestCardView(const TextMeasurer* measurer) : m_measurer(measurer) { resize(312, 184); }

// The layout calls its host when released, so it goes while the view is still whole.
TestCardView::~TestCardView() { m_layout.reset(); }

CardLayout& TestCardView::load(const std::vector<std::shared_ptr<CardLayoutItem>>& items)
{
    // The old layout is released before the new one is built on the same host.
    m_layout.reset();
    m_layout = std::make_unique<CardLayout>(this, m_measurer);
    m_layout->setTextColor(Qt::black);
    int index = 0;
    for (const auto& item : items) {
        item->itemIndex = index++;
        m_layout->addItemToLayout(item);
    }
    m_layout->layoutInBounds(QRectF(0, 0, 312, 184));
    return *m_layout;
}

QImage TestCardView::render() const
{
    QImage image(312, 184, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    if (m_layout)
        m_layout->drawInRect(painter, QRectF(image.rect()), QRectF(0, 0, 312, 184));
    return image;
}

void TestCardView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), color.value_or(Qt::white));
    // Cleared so that the list holds only what this paint adds.
    m_cursorRects.clear();
    if (m_layout)
        m_layout->drawInRect(painter, QRectF(rect()), QRectF(0, 0, 312, 184));
}

std::shared_ptr<CardLayoutItem> textItem(const QString& text, int font, int alignment)
{
    auto item = std::make_shared<CardLayoutItem>();
    item->text = text;
    item->textFont = font;
    item->textAlignment = alignment;
    return item;
}

std::shared_ptr<CardLayoutItem> labelledItem(const QString& label, const QString& text, int labelAlignment)
{
    auto item = textItem(text);
    item->label = label;
    item->showLabel = true;
    item->labelAlignment = labelAlignment;
    item->endOfRow = true;
    return item;
}

} // namespace layouttesting
