#pragma once
#include "base/qt/ObservationToken.h"

#include <QTextBrowser>

#include <memory>

class CardObject;
class CardTransforms;
class WalletObject;

// The readable preview of the selected card: its XML turned into HTML by the card style sheet.
// Blanked on every selection change, shown again when the card's properties change. It never
// navigates and runs no script: a clicked link goes to the URL opener (asking first for a scheme
// that may run something) and the preview stays on the card.
class CardPreview : public QTextBrowser {
    Q_OBJECT
public:
    // The program's style sheet unless another is given (not owned).
    explicit CardPreview(QWidget* parent = nullptr, const CardTransforms* transforms = nullptr);
    ~CardPreview() override;

    void showWalletObject(WalletObject* object);
    const std::shared_ptr<CardObject>& card() const { return m_card; }

private:
    void reload() override;
    void linkClicked(const QUrl& url);

    const CardTransforms* m_transforms;
    std::shared_ptr<CardObject> m_card;
    ObservationToken m_allProps;
};
