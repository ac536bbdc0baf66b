#include "cardui/CardColumn.h"

#include "app/ContextMenuController.h"
#include "app/FieldCopyMenu.h"
#include "app/WalletDocument.h"
#include "app/WalletWindow.h"
#include "app/services/NeighbourServices.h"
#include "cardui/CardUiRegistration.h"
#include "cardui/CardViewController.h"
#include "walletmodel/CardObject.h"
#include "walletmodel/WalletObject.h"

#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>
#include <QWidget>

CardColumn::CardColumn(WalletDatabaseFile& wallet)
    : m_widget(new QWidget), m_cardViewController(std::make_unique<CardViewController>(wallet))
{
    auto* layout = new QVBoxLayout(m_widget);
    layout->setContentsMargins(0, 0, 0, 0);
    m_title = new QLabel;
    m_title->setObjectName("cardPaneTitle");
    m_title->setAlignment(Qt::AlignCenter);
    m_title->setMinimumHeight(28);
    m_title->setStyleSheet("font-weight: bold; border-bottom: 1px solid palette(mid)");
    layout->addWidget(m_title);
    QWidget* cards = m_cardViewController->widget();
    cards->setMinimumSize(332, 204);
    layout->addWidget(cards, 1);
}

CardColumn::~CardColumn()
{
    // The card views go before the widgets that hold them.
    m_cardViewController.reset();
    delete m_widget.data();
}

void CardColumn::showWalletObject(WalletObject* object)
{
    // The title names a selected card; a category or nothing clears it.
    if (m_title)
        m_title->setText(object && object->isCard() ? object->name() : QString());
    m_cardViewController->showWalletObject(object);
}

void CardColumn::objectAppearanceChanged(uint64_t objectId)
{
    const auto& card = m_cardViewController->cardObject();
    if (card && card->objectid() == objectId)
        m_cardViewController->refreshView();
}

std::unique_ptr<CardPane> CardUi::makeCardPane(WalletDocument& document)
{
    auto column = std::make_unique<CardColumn>(document.walletFile());
    // A card-face item's context menu is the window's field copy menu.
    column->cardViewController().layoutView().setItemMenu(
        [owner = QPointer<WalletDocument>(&document)](const CardLayoutItem& item) -> QMenu* {
            if (!owner || !owner->window())
                return nullptr;
            FieldCopyMenu& menu = owner->window()->contextMenus().fieldCopyMenu();
            menu.setRepresentedField(
                CopyableField{CopyableField::Kind::CardFaceItem, item.label, item.text, item.isCreditCardNumber});
            return menu.cardFaceContextMenu();
        });
    return column;
}

void registerCardUi()
{
    static CardUi cardUi;
    NeighbourServices::registerCardUi(&cardUi);
}
