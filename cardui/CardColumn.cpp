#include "cardui/CardColumn.h"

#include "app/services/NeighbourServices.h"
#include "cardui/CardUiRegistration.h"
#include "walletmodel/WalletObject.h"

#include <QLabel>
#include <QVBoxLayout>
#include <QWidget>

CardColumn::CardColumn() : m_widget(new QWidget)
{
    auto* layout = new QVBoxLayout(m_widget);
    layout->setContentsMargins(0, 0, 0, 0);
    m_title = new QLabel;
    m_title->setObjectName("cardPaneTitle");
    m_title->setAlignment(Qt::AlignCenter);
    m_title->setMinimumHeight(28);
    m_title->setStyleSheet("font-weight: bold; border-bottom: 1px solid palette(mid)");
    layout->addWidget(m_title);
    layout->addStretch(1);
}

void CardColumn::showWalletObject(WalletObject* object)
{
    // The title names a selected card; a category or nothing clears it.
    if (m_title) m_title->setText(object && object->isCard() ? object->name() : QString());
}

std::unique_ptr<CardPane> CardUi::makeCardPane(WalletDocument&)
{
    return std::make_unique<CardColumn>();
}

void registerCardUi()
{
    static CardUi cardUi;
    NeighbourServices::registerCardUi(&cardUi);
}
