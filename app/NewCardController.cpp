/*
 * Asks for a card's name and template, then creates the card. promptForNewCardInCategory() builds
 * the sheet if there is none, remembers the category's id and opens the sheet; pressedOK() reads
 * the fields back, adds the card to the wallet file and has the document select it and register
 * its undo. Only the id is kept while the sheet is open, so the category is looked up again on OK.
 */
#include "app/NewCardController.h"

#include "app/CardTemplateList.h"
#include "app/NameSheet.h"
#include "app/WalletDocument.h"
#include "appkit/Alert.h"
#include "cardui/IconList.h"
#include "walletmodel/CardObject.h"
#include "walletmodel/CategoryObject.h"
#include "walletmodel/WalletModelConstants.h"

#include <QDialog>
#include <QLineEdit>
#include <QListWidget>
#include <QPixmap>

namespace {

constexpr uint64_t kNewObjectId = ~uint64_t(0);
constexpr uint32_t kNoteCardType = 18;

} // namespace

NewCardController::NewCardController(WalletDocument& document) : QObject(&document), m_ownerDocument(document) {}

NewCardController::~NewCardController()
{
    // The guarded pointer is null if the window, the sheet's parent, has already deleted it, so
    // the sheet is not deleted twice.
    if (m_sheet)
        delete m_sheet;
}

void NewCardController::makeSheet()
{
    m_templateTable = new QListWidget;
    m_templateTable->setObjectName("templateTableView");
    m_templateTable->setSelectionMode(QAbstractItemView::SingleSelection);
    // Rows are added in the order of the template list, because pressedOK() uses the row number as
    // an index into that list.
    for (const CardTemplate& entry : CardTemplateList::sharedTemplateList().templateList()) {
        auto* row = new QListWidgetItem(entry.cardTypeName(), m_templateTable);
        // A template without an icon keeps the row's picture empty.
        if (entry.icon())
            row->setIcon(QPixmap::fromImage(IconList::sharedIconList().getSmallImageForIcon(*entry.icon())));
    }
    connect(m_templateTable, &QListWidget::itemDoubleClicked, this, [this] { pressedOK(); });
    const NameSheet sheet = NameSheet::make(
        m_ownerDocument.window(), "newCardSheet", tr("Card name:"), m_templateTable, [this] { pressedOK(); },
        [this] { pressedCancel(); });
    m_sheet = sheet.dialog;
    m_nameField = sheet.nameField;
}

void NewCardController::promptForNewCardInCategory(uint64_t categoryId)
{
    const std::shared_ptr<CategoryObject> category = m_ownerDocument.walletFile().categoryWithID(categoryId);
    if (!category || !m_ownerDocument.window())
        return;
    // True on the first prompt and also after the sheet was deleted with its window. makeSheet()
    // then renews the field and the table too, as they were deleted with the sheet.
    if (!m_sheet)
        makeSheet();
    m_categoryId = categoryId;
    const int index = CardTemplateList::sharedTemplateList().defaultTemplateIndex(*category);
    m_templateTable->setCurrentRow(index);
    if (QListWidgetItem* selected = m_templateTable->currentItem())
        m_templateTable->scrollToItem(selected);
    NameSheet{m_sheet, m_nameField}.open(
        m_ownerDocument.walletFile().suggestedNameForCardInCategory(categoryId, tr("New Card")));
}

void NewCardController::pressedOK()
{
    const QString name = m_nameField->text();
    if (name.isEmpty()) {
        Alert::showAlertWithTitle(tr("Enter a Card Name"), tr("A card name must be entered before continuing."),
                                  tr("OK"), QString());
        return;
    }
    WalletDatabaseFile& wallet = m_ownerDocument.walletFile();
    const std::shared_ptr<CategoryObject> category = wallet.categoryWithID(m_categoryId);
    // The category disappeared while the sheet was open, so there is nowhere to put the card.
    if (!category)
        return pressedCancel();
    CardTemplateList& templates = CardTemplateList::sharedTemplateList();
    const int row = m_templateTable->currentRow();
    // The row is -1 when nothing is selected. With 5 templates, rows 0 to 4 pick from the list;
    // anything else takes the category's default template, or an empty one if it has none.
    const CardTemplate chosen = row >= 0 && row < templates.templateList().size()
                                    ? templates.templateList().at(row)
                                    : category->defaultTemplate().value_or(CardTemplate());
    std::shared_ptr<CardObject> card;
    WalletError error;
    // On failure the sheet stays open with its input, so the user can try again or cancel.
    if (!wallet.addNewCardWithName(name, kNewObjectId, chosen, category.get(), &card, &error)) {
        m_ownerDocument.presentError(error);
        return;
    }
    m_ownerDocument.selectIndexPath({0});
    if (m_ownerDocument.selectWalletObject(card.get())) {
        // Notes and pictures do not get the name as a title.
        if (card->cardType() != kNoteCardType && card->cardType() != kPictureCardType)
            CardObject::setTitle(name, *card);
        m_ownerDocument.openPropertiesView();
    }
    // Registered even if the card could not be selected, since it is in the wallet by then.
    m_ownerDocument.registerUndoNewObject(*card, QStringLiteral("New Card \"%1\"").arg(name));
    m_sheet->accept();
}

void NewCardController::pressedCancel() { m_sheet->reject(); }
