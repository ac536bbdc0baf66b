#pragma once
#include "base/qt/ObservationToken.h"

#include <QWidget>

#include <memory>

class CardObject;

namespace Ui {
class PropertiesAttachmentPage;
}

// The attachment page of the properties window: the card's one attachment, chosen from a file
// (its bytes go into the wallet), removed after a confirmation, or opened and extracted. The page
// follows the card's announcements of its attachment.
class PropertiesAttachmentPage : public QWidget {
    Q_OBJECT
public:
    explicit PropertiesAttachmentPage(QWidget* parent = nullptr);
    ~PropertiesAttachmentPage() override;

    void setCard(const std::shared_ptr<CardObject>& card);
    void embedCardAttachment();
    void removeCardAttachment();
    // A linked file opens in its application; an embedded one is saved where the user says.
    void openCardAttachment();

    Ui::PropertiesAttachmentPage& ui() const { return *m_ui; }

private:
    void fill();

    std::unique_ptr<Ui::PropertiesAttachmentPage> m_ui;
    std::shared_ptr<CardObject> m_card;
    ObservationToken m_cardObservation;
};
