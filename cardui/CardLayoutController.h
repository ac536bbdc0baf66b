#pragma once
#include "base/qt/ObservationToken.h"
#include "cardui/CardLayoutView.h"

#include <QJsonArray>
#include <QJsonObject>

#include <memory>
#include <optional>

class CardObject;
class FillgateService;
class WalletDatabaseFile;

// Turns the shown card into the card face's items (which fields, in which fonts, alignments and
// rows, the brand logo of a payment card) and pushes the card's look to the view: colours, emboss,
// corners, border, gloss, shadow and picture, with the wallet's card display options on top of
// the card's own settings.
class CardLayoutController : public CardLayoutDataSource, public CardLayoutDelegate {
public:
    // A click on a link opens it (a log-in link through Fillgate).
    CardLayoutController(CardLayoutView& view, FillgateService& fillgate);
    ~CardLayoutController() override;

    // Follows the wallet's five card display options; none keeps the copies as they are.
    void setWalletFile(WalletDatabaseFile* wallet);
    // Shows the card (none clears the face).
    void selectCard(const std::shared_ptr<CardObject>& card);
    const std::shared_ptr<CardObject>& cardObject() const { return m_card; }
    // Pushes the card's appearance to the view after reloading its items.
    void refreshView();

    int numberOfItemsInLayoutView(CardLayoutView& view) override;
    std::shared_ptr<CardLayoutItem> itemForIndex(CardLayoutView& view, int index) override;
    void layoutViewReceivedClickOnItem(CardLayoutHost& view, int itemIndex) override;
    void layoutViewDidToggleHiddenItem(CardLayoutHost& view, int itemIndex, bool showing) override;

    QImage checkForLogoForItem(const CardLayoutItem& item);
    // The shown card's picture, decoded once; null when it has none.
    QImage cardPictureImage() { return cardPicture(); }
    QColor determineEmbossColor();
    QSizeF determineEmbossOffset();
    bool cardHasBorder();
    bool cardHasRoundedCorners();
    bool cardHasIconShowing();
    bool cardHasEffectShowing();
    bool cardHasHiddenFieldShowing();
    bool cardRemembersHiddenFieldState();

private:
    void readOptions();
    QImage cardPicture();
    std::shared_ptr<class CardField> fieldForEntry(int index) const;

    CardLayoutView& m_view;
    FillgateService& m_fillgate;
    WalletDatabaseFile* m_wallet = nullptr;
    // The shown card's decoded picture, kept while the wallet's pictures stay as they were.
    struct {
        QImage image;
        uint64_t cardId = 0;
        uint64_t generation = 0;
        bool valid = false;
    } m_picture;
    std::shared_ptr<CardObject> m_card;
    QJsonArray m_fieldDefinitionList;
    uint32_t m_borderShow = 0;
    uint32_t m_cornerShape = 0;
    uint32_t m_iconShow = 0;
    uint32_t m_gradientShow = 0;
    uint32_t m_hiddenFieldsShow = 0;
    ObservationToken m_cardObservation;
    std::vector<ObservationToken> m_walletObservations;
};
