#pragma once
#include "base/qt/ObservationToken.h"

#include <QColor>
#include <QWidget>

#include <memory>
#include <optional>

class CardObject;

namespace Ui {
class PropertiesAppearancePage;
}

// The appearance page of the properties window: card and text colour, icon, border and corners,
// the icon and gloss switches, the card style and the picture scaling. Each control writes the
// card through its setter; the page shows what the card says, again after every change the card
// announces (an undo as much as an edit).
class PropertiesAppearancePage : public QWidget {
    Q_OBJECT
public:
    explicit PropertiesAppearancePage(QWidget* parent = nullptr);
    ~PropertiesAppearancePage() override;

    void setCard(const std::shared_ptr<CardObject>& card);
    void changeCardColor(const QColor& color);
    void changeTextColor(const QColor& color);
    // The icon picker for the card, anchored at the icon control.
    void changeIcon();

    Ui::PropertiesAppearancePage& ui() const { return *m_ui; }

private:
    void fill();
    // The colour dialog, run modally; none when cancelled, or when the page or its card went away.
    std::optional<QColor> chooseColor(const QColor& current, const char* title);

    std::unique_ptr<Ui::PropertiesAppearancePage> m_ui;
    std::shared_ptr<CardObject> m_card;
    ObservationToken m_cardObservation;
    bool m_filling = false;
};
