#pragma once
#include "appkit/widgets/TextMeasurer.h"
#include "cardui/layout/CardLayout.h"
#include "cardui/layout/CardLayoutHost.h"
#include "cardui/layout/CardLayoutItem.h"

#include <QWidget>

#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace layouttesting {

// Every character is half the font size wide; a line is as high as the font size; the
// descender is a quarter of the size below the baseline.
class FixedAdvanceMeasurer : public TextMeasurer {
public:
    QSizeF lineSize(const QString& text, const QFont& font) const override;
    QSizeF blockSize(const QString& text, const QFont& font, qreal width) const override;
    qreal descender(const QFont& font) const override { return -fontSize(font) / 4; }
    static const FixedAdvanceMeasurer& instance();
};

// A small card face: paints the card colour and the layout at the top-left corner, records
// clicks and toggles, and hosts the hidden cells' buttons.
class TestCardView : public QWidget, public CardLayoutHost, public CardLayoutDelegate {
public:
    explicit TestCardView(const TextMeasurer* measurer = &FixedAdvanceMeasurer::instance());
    ~TestCardView() override;

    // A new layout of the items (numbered in order), laid out in the card's 312 × 184 points.
    CardLayout& load(const std::vector<std::shared_ptr<CardLayoutItem>>& items);
    CardLayout* layout() const { return m_layout.get(); }
    QImage render() const;

    QList<QRectF>& cursorRects() override { return m_cursorRects; }
    CardLayoutDelegate* delegate() const override { return const_cast<TestCardView*>(this); }
    QImage cardPicture() const override { return picture; }
    std::optional<QColor> cardColor() const override { return color; }
    QWidget* widget() override { return this; }
    void removeTrackingAreas() override { ++trackingRemovals; }
    void layoutViewReceivedClickOnItem(CardLayoutHost&, int itemIndex) override { clicks.push_back(itemIndex); }
    void layoutViewDidToggleHiddenItem(CardLayoutHost&, int itemIndex, bool showing) override
    {
        toggles.emplace_back(itemIndex, showing);
    }

    QImage picture;
    std::optional<QColor> color = QColor(Qt::white);
    std::vector<int> clicks;
    std::vector<std::pair<int, bool>> toggles;
    int trackingRemovals = 0;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    const TextMeasurer* m_measurer;
    QList<QRectF> m_cursorRects;
    std::unique_ptr<CardLayout> m_layout;
};

std::shared_ptr<CardLayoutItem> textItem(const QString& text, int font = 0, int alignment = 0);
std::shared_ptr<CardLayoutItem> labelledItem(const QString& label, const QString& text, int labelAlignment = 0);

} // namespace layouttesting
