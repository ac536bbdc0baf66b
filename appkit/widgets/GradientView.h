#pragma once
#include <QColor>
#include <QWidget>

// A view filled with a two-colour gradient from its top to its bottom.
class GradientView : public QWidget {
public:
    explicit GradientView(QWidget* parent = nullptr);
    void setGradient(const QColor& start, const QColor& end);
    QColor startColor() const { return m_start; }
    QColor endColor() const { return m_end; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor m_start;
    QColor m_end;
};
