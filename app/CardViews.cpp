/*
 * Connects the card column's views to the window's field copy menu and serves pictures from the
 * shared icon list. A right-clicked item or row is described as a CopyableField and passed to one
 * closure, which loads it into the window's single menu and returns that menu to the view.
 */
#include "app/CardViews.h"

#include "app/ContextMenuController.h"
#include "app/WalletDocument.h"
#include "app/WalletWindow.h"
#include "appkit/services/NeighbourServices.h"
#include "cardui/CardColumn.h"
#include "cardui/CardLayoutView.h"
#include "cardui/CardOptionsPanelController.h"
#include "cardui/CardViewController.h"
#include "cardui/DetailsAndNotes.h"
#include "cardui/FieldCopyMenu.h"
#include "cardui/FieldRowTable.h"
#include "cardui/GridCellController.h"
#include "cardui/GridViewController.h"
#include "cardui/IconList.h"

#include <QPointer>

std::unique_ptr<CardPane> CardUi::makeCardPane(WalletDocument& document)
{
    auto column = std::make_unique<CardColumn>(document.walletFile());
    // A card-face item's, a grid row's and a details row's context menu is the window's field copy menu.
    const auto copyMenuFor = [owner =
                                  QPointer<WalletDocument>(&document)](std::optional<CopyableField> field) -> QMenu* {
        // The guarded pointer turns null when the document is deleted, so a handler still held by
        // a view gives no menu instead of reaching a dead document. A document without a window
        // gives none either.
        if (!owner || !owner->window())
            return nullptr;
        FieldCopyMenu& menu = owner->window()->contextMenus().fieldCopyMenu();
        // All these views share the one menu, so the field must be replaced before the menu is
        // handed out, or it would still carry the field of the previous request.
        menu.setRepresentedField(std::move(field));
        return menu.cardFaceContextMenu();
    };
    CardViewController& cards = column->cardViewController();
    cards.layoutView().setItemMenu([copyMenuFor](const CardLayoutItem& item) {
        return copyMenuFor(CopyableField{CopyableField::Kind::CardFaceItem, item.label, item.text,
                                         item.isCreditCardNumber, item.dataType == 1});
    });
    // One handler serves both tables, since each passes its row as a GridCellController.
    const auto rowMenu = [copyMenuFor](const GridCellController& row) { return copyMenuFor(row.copyableField()); };
    cards.gridController().tableView().setRowMenu(rowMenu);
    cards.detailsViewController().detailsTableView().setRowMenu(rowMenu);
    return column;
}

void CardUi::showCardOptionsPanel(QWidget& parent, WalletDatabaseFile& wallet)
{
    CardOptionsPanelController::showCardOptionsPanel(parent, wallet);
}

QImage CardUi::smallIconImage(const WalletIcon& icon) { return IconList::sharedIconList().getSmallImageForIcon(icon); }

QImage CardUi::iconImage(const WalletIcon& icon) { return IconList::sharedIconList().getImageForIcon(icon); }

QImage CardUi::iconSetImage(const QString& name) { return IconList::sharedIconList().namedImage(name); }

void registerCardUi()
{
    // Static because only its address is registered: the object has to live on after this function
    // returns.
    static CardUi cardUi;
    NeighbourServices::registerCardUi(&cardUi);
    IconListProvider::setSharedIconList(&IconList::sharedIconList());
}
