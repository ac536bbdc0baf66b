#pragma once
#include "app/services/CardUiService.h"

#include <QLabel>
#include <QPointer>

class QLabel;
class QWidget;

// The card column of a wallet window: a header with the selected object's name above the card
// views (which later parts fill).
class CardColumn : public CardPane {
public:
    CardColumn();
    QWidget* widget() override { return m_widget; }
    void showWalletObject(WalletObject* object) override;

private:
    QPointer<QWidget> m_widget;
    QPointer<QLabel> m_title;
};

class CardUi : public CardUiService {
public:
    std::unique_ptr<CardPane> makeCardPane(WalletDocument& document) override;
};
