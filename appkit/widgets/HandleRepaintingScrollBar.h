#pragma once
#include <QScrollBar>

// A scroll bar that, when only its value moves, redraws the handle where it was and where it is
// rather than the whole bar: a list of thousands of rows moves it on every wheel click and page,
// and the style's full-height groove is the costliest thing drawn on those turns. At either end
// (where a style may draw its arrows otherwise) and on every other change it redraws whole.
class HandleRepaintingScrollBar : public QScrollBar {
public:
    explicit HandleRepaintingScrollBar(Qt::Orientation orientation, QWidget* parent = nullptr);

protected:
    void sliderChange(SliderChange change) override;
    void paintEvent(QPaintEvent* event) override;

private:
    QRect handleRect() const;
    bool isAtEnd() const { return value() == minimum() || value() == maximum(); }

    // The handle as last drawn (a resize moves it without a change of value); none before then.
    QRect m_drawnHandle;
    bool m_drawnAtEnd = true;
};
