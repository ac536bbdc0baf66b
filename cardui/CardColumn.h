#pragma once
#include "app/services/CardUiService.h"

#include <QLabel>
#include <QPointer>

#include <memory>

class CardPreview;
class CardViewController;
class QLabel;
class QWidget;
class WalletDatabaseFile;

// The card column of a wallet window: a header with the selected object's name above the card
// face of the selected card and, in a tab beside it, the card's readable preview.
class CardColumn : public CardPane {
public:
    explicit CardColumn(WalletDatabaseFile& wallet);
    ~CardColumn() override;
    QWidget* widget() override { return m_widget; }
    void showWalletObject(WalletObject* object) override;
    void objectAppearanceChanged(uint64_t objectId) override;
    CardViewController& cardViewController() { return *m_cardViewController; }
    CardPreview* preview() const;

private:
    QPointer<QWidget> m_widget;
    QPointer<QLabel> m_title;
    QPointer<CardPreview> m_preview;
    std::unique_ptr<CardViewController> m_cardViewController;
};

class CardUi : public CardUiService {
public:
    std::unique_ptr<CardPane> makeCardPane(WalletDocument& document) override;
};
