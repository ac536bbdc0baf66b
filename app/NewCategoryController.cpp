/*
 * Asks for a category's name and creates it under a remembered parent.
 * promptForNewCategoryInCategory() stores the parent's id and opens the sheet, which is built on
 * first use; pressedOk() looks the parent up again, adds the category, selects it and registers
 * its undo before closing the sheet.
 */
#include "app/NewCategoryController.h"

#include "app/NameSheet.h"
#include "app/WalletDocument.h"
#include "appkit/Alert.h"
#include "walletmodel/CategoryObject.h"

#include <QDialog>
#include <QLineEdit>

namespace {

constexpr uint64_t kNewCategoryId = ~uint64_t(0);

} // namespace

NewCategoryController::NewCategoryController(WalletDocument& document) : QObject(&document), m_ownerDocument(document)
{}

NewCategoryController::~NewCategoryController()
{
    // Already null if the window deleted the sheet first.
    if (m_sheet)
        delete m_sheet;
}

void NewCategoryController::makeSheet()
{
    const NameSheet sheet = NameSheet::make(
        m_ownerDocument.window(), "newCategorySheet", tr("Category name:"), nullptr, [this] { pressedOk(); },
        [this] { pressedCancel(); });
    m_sheet = sheet.dialog;
    m_nameField = sheet.nameField;
}

void NewCategoryController::promptForNewCategoryInCategory(uint64_t parentId)
{
    if (!m_ownerDocument.window())
        return;
    // Also true when an earlier sheet was deleted with its window; the name field is then renewed
    // with it.
    if (!m_sheet)
        makeSheet();
    m_parentId = parentId;
    NameSheet{m_sheet, m_nameField}.open(
        m_ownerDocument.walletFile().suggestedNameForCategoryWithRoot(tr("New Category")));
}

void NewCategoryController::pressedOk()
{
    const QString name = m_nameField->text();
    if (name.isEmpty()) {
        Alert::showAlertWithTitle(tr("Enter a Category Name"), tr("A category name must be entered before continuing."),
                                  tr("OK"), QString());
        return;
    }
    WalletDatabaseFile& wallet = m_ownerDocument.walletFile();
    std::shared_ptr<CategoryObject> parent;
    // Id 0 skips the lookup and leaves the parent null, which stands for the top level. Any other
    // id must still exist: if category 7 was deleted meanwhile, the sheet is cancelled rather than
    // the new category landing at the top level.
    if (m_parentId != 0 && !(parent = wallet.categoryWithID(m_parentId)))
        return pressedCancel();
    std::shared_ptr<CategoryObject> category;
    WalletError error;
    // On failure the sheet stays open and keeps the typed name.
    if (!wallet.addNewCategoryWithName(name, kNewCategoryId, parent.get(), &category, &error)) {
        m_ownerDocument.presentError(error);
        return;
    }
    if (m_ownerDocument.selectWalletObject(category.get()))
        m_ownerDocument.openPropertiesView();
    // Does not depend on the selection above having worked, because the category already exists.
    m_ownerDocument.registerUndoNewObject(*category, QStringLiteral("New Category \"%1\"").arg(name));
    m_sheet->accept();
}

void NewCategoryController::pressedCancel() { m_sheet->reject(); }
