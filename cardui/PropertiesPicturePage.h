#pragma once
#include "base/qt/ObservationToken.h"

#include <QWidget>

#include <memory>
#include <vector>

class CardObject;

namespace Ui {
class PropertiesPicturePage;
}

// The picture page of the properties window: the card's background picture, chosen from a file or
// removed, and where it sits on the card. The page shows what the card says, again after every
// change of its picture or position the card announces.
class PropertiesPicturePage : public QWidget {
    Q_OBJECT
public:
    explicit PropertiesPicturePage(QWidget* parent = nullptr);
    ~PropertiesPicturePage() override;

    void setCard(const std::shared_ptr<CardObject>& card);
    // An open panel for a picture file, whose bytes go into the wallet as the card's picture.
    void embedCardPicture();
    void removeCardPicture();

    Ui::PropertiesPicturePage& ui() const { return *m_ui; }

private:
    void fill();

    std::unique_ptr<Ui::PropertiesPicturePage> m_ui;
    std::shared_ptr<CardObject> m_card;
    std::vector<ObservationToken> m_cardObservations;
};
