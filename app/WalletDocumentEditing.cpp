// Undo and redo of the tree's edits, and cut, copy and paste of cards. Every edit is committed
// at once, so undo cannot roll a transaction back: it deletes an object again, or builds it again
// from a record taken just before it was deleted, under its old identifier.
#include "app/WalletDocument.h"
#include "app/WalletObjectRecord.h"
#include "app/WalletWindow.h"
#include "appkit/Alert.h"
#include "appkit/widgets/TreeModelPaths.h"
#include "walletmodel/CardField.h"
#include "walletmodel/CardObject.h"
#include "walletmodel/CategoryObject.h"
#include "walletmodel/gui/CardClipboard.h"

#include <QTreeView>

namespace {

// Tells deleteObject whether the shortcuts pointing to a card go with it when a removal step runs.
// Undoing New or redoing Delete takes them along; undoing Paste or redoing Cut leaves them, which
// matches the false that copyCardToPasteboard passes when it cuts.
bool removesShortcuts(WalletDocument::EditKind kind)
{
    return kind == WalletDocument::EditKind::New || kind == WalletDocument::EditKind::Delete;
}

QString stepName(WalletDocument::EditKind kind, bool isCard, bool isShortcut, const QString& name)
{
    QString action;
    switch (kind) {
    case WalletDocument::EditKind::New:
        // isShortcut is tested before isCard because a shortcut also counts as a card; the other
        // way round it would be named "New Card".
        action = isShortcut ? QStringLiteral("New Shortcut")
                 : isCard   ? QStringLiteral("New Card")
                            : QStringLiteral("New Category");
        break;
    case WalletDocument::EditKind::Paste: action = QStringLiteral("Paste Card"); break;
    case WalletDocument::EditKind::Delete:
        action = isCard ? QStringLiteral("Delete Card") : QStringLiteral("Delete Category");
        break;
    case WalletDocument::EditKind::Cut: action = QStringLiteral("Cut Card"); break;
    }
    // The two-argument arg() fills both places in one pass, so a card named "Rate %1" keeps its
    // text: New Card "Rate %1".
    return QStringLiteral("%1 \"%2\"").arg(action, name);
}

} // namespace

QString WalletDocument::editStepName(EditKind kind, const WalletObject& object)
{
    // name() is not callable on a const object, hence the cast; nothing is changed here.
    auto& named = const_cast<WalletObject&>(object);
    const bool shortcut = object.isCard() && m_walletFile.isShortcut(object.objectid());
    return stepName(kind, object.isCard(), shortcut, named.name());
}

// Registers the step that deletes the object. It captures the identifier and not a pointer, since
// the object may be deleted and built again before the step runs; if the identifier finds nothing
// by then, the step does nothing. When it does run, deleteObject registers the rebuild, so removal
// and rebuild keep alternating between undo and redo.
void WalletDocument::registerRemoval(uint64_t objectId, EditKind kind, const QString& actionName)
{
    m_undoManager.registerUndo(this, [this, objectId, kind] {
        if (!m_walletFile.isOpen())
            return;
        if (const std::shared_ptr<WalletObject> object = m_walletFile.objectWithID(objectId))
            deleteObject(*object, removesShortcuts(kind), kind);
    });
    m_undoManager.setActionName(actionName);
}

// Counterpart of registerRemoval. The closure shares ownership of the record, which therefore
// outlives the deleted object. The null parent makes the rebuild look the parent up by its
// recorded identifier when the step runs, not when it is registered.
void WalletDocument::registerRebuild(const std::shared_ptr<WalletObjectRecord>& record, EditKind kind)
{
    m_undoManager.registerUndo(this, [this, record, kind] {
        if (!m_walletFile.isOpen())
            return;
        if (record->isCard)
            undeleteCard(*record, kind, nullptr);
        else
            undeleteCategory(*record, kind, nullptr);
    });
    m_undoManager.setActionName(stepName(kind, record->isCard, record->isShortcut, record->name));
}

void WalletDocument::registerUndoNewObject(const WalletObject& object, const QString& actionName)
{
    registerRemoval(object.objectid(), EditKind::New, actionName);
}

void WalletDocument::registerUndoPasteObject(const WalletObject& object)
{
    registerRemoval(object.objectid(), EditKind::Paste, editStepName(EditKind::Paste, object));
}

IndexPath WalletDocument::selectionIndexPath() const { return m_window ? m_window->selectedPath() : IndexPath(); }

// False when there is no window, the path is empty or the window cannot select it. deleteObject
// relies on this result to go on to its next candidate.
bool WalletDocument::selectIndexPath(const IndexPath& path)
{
    return m_window && !path.isEmpty() && m_window->selectPath(path);
}

// Deletes a card or category and registers its rebuild. On failure the error is shown, no step is
// registered and the selection stays as it is.
bool WalletDocument::deleteObject(WalletObject& object, bool deleteShortcutsToThisCard, EditKind kind)
{
    // Path, selection and record must be taken while the object still exists. Afterwards only the
    // record is consulted, never the object.
    const IndexPath path = m_walletFile.indexPathOfObject(object);
    const bool wasSelected = !path.isEmpty() && path == selectionIndexPath();
    const std::shared_ptr<WalletObjectRecord> record = WalletObjectRecord::recordFor(object);
    WalletError error;
    const bool deleted =
        object.isCard() ? m_walletFile.deleteCard(static_cast<CardObject&>(object), deleteShortcutsToThisCard, &error)
                        : m_walletFile.deleteCategory(static_cast<CategoryObject&>(object), &error);
    if (!deleted) {
        presentError(error);
        return false;
    }
    if (record->isCard)
        emit walletObjectsDeleted();
    else
        m_undoRedoLevel = 0;
    registerRebuild(record, kind);

    if (wasSelected) {
        // The next sibling now at the same place, else the previous one, else the parent.
        IndexPath repaired = path;
        // Example: after {0,2} is deleted, {0,2} is tried first, then {0,1}, then the parent {0}.
        // For {0,0} the middle try is skipped, as there is no earlier sibling. A top-level path
        // such as {0} has no parent to fall back on, so the selection is cleared.
        bool selected = selectIndexPath(repaired);
        if (!selected && repaired.last() > 0) {
            --repaired.last();
            selected = selectIndexPath(repaired);
        }
        if (!selected && repaired.size() >= 2) {
            repaired = path.mid(0, path.size() - 1);
            selected = selectIndexPath(repaired);
        }
        if (!selected && m_window)
            m_window->clearSelection();
    }
    return true;
}

void WalletDocument::redoDeleteObject(WalletObject& object) { deleteObject(object, true, EditKind::Delete); }

// Builds a card or shortcut again from its record. A null parent means the card is restored on its
// own and its category is looked up; if that category is gone, nothing is built or registered and
// null is returned.
std::shared_ptr<CardObject> WalletDocument::undeleteCard(const WalletObjectRecord& record, EditKind kind,
                                                         CategoryObject* parent)
{
    if (!parent)
        parent = m_walletFile.categoryWithID(record.parentId).get();
    if (!parent)
        return nullptr;
    std::shared_ptr<CardObject> card;
    if (record.isShortcut) {
        if (!m_walletFile.addNewShortcutWithName(record.name, record.sourceCardId, parent, &card))
            return nullptr;
    } else {
        if (!m_walletFile.addNewCardWithName(record.name, record.objectId, CardTemplate(record.cardType), parent,
                                             &card))
            return nullptr;
        // The level is raised only while the contents are put back. It must be down again before
        // isUndoRedoInProgress() is asked below, or a card restored on its own would register no
        // removal.
        ++m_undoRedoLevel;
        restoreCard(*card, record);
        --m_undoRedoLevel;
    }
    selectWalletObject(card.get());
    // Inside a category's rebuild the category's own step brings the card back and takes it away.
    if (!isUndoRedoInProgress())
        registerRemoval(card->objectid(), kind, stepName(kind, true, record.isShortcut, record.name));
    return card;
}

// Fills a freshly added card from its record. Most values are written to the wallet file by
// identifier, past the card object, so each group is followed by a purge that drops what the
// object may hold from before.
void WalletDocument::restoreCard(CardObject& card, const WalletObjectRecord& record)
{
    const uint64_t id = card.objectid();
    // The fields the new card has from its template serve as the baseline: a label or type is
    // written only where the record differs from it. With "PIN" in both, no label is written; with
    // "Door code" in the record, it is. A field missing from the baseline gets its type, and its
    // label unless that is null.
    const std::optional<CardFieldList> defined = m_walletFile.getCompleteFieldListForCard(id);
    const auto definedField = [&defined](uint32_t fieldId) -> std::shared_ptr<CardField> {
        if (defined)
            for (const auto& field : *defined)
                if (field->fieldId() == fieldId)
                    return field;
        return nullptr;
    };
    for (const auto& field : record.fields) {
        const uint16_t fieldId = uint16_t(field->fieldId());
        const std::shared_ptr<CardField> plain = definedField(fieldId);
        // Labels and types the user gave the field are part of what it holds.
        if (!field->label().isNull() && (!plain || plain->label() != field->label()))
            m_walletFile.updateCardFieldLabel(id, fieldId, field->label());
        if (!plain || plain->type() != field->type())
            m_walletFile.updateCardFieldType(id, fieldId, field->type());
        if (!field->rawDBValue().isNull())
            m_walletFile.updateCardFieldValue(id, fieldId, field->rawDBValue());
    }
    card.purgeFieldList();
    if (record.notes && !record.notes->isEmpty())
        m_walletFile.updateCardNotes(id, *record.notes);
    card.purgeNotes();
    if (record.icon)
        m_walletFile.updateCardIcon(id, *record.icon);
    card.purgeIcon();
    if (record.properties) {
        // The new card's own properties are read first and five values copied onto them, so
        // whatever else they contain stays as the file returned it.
        if (std::optional<CardScalarProperties> properties = m_walletFile.getScalarPropertiesForCard(id)) {
            properties->setFlags(record.properties->flags());
            properties->setUsesFlexView(record.properties->usesFlexView());
            properties->setHasFillgateEnabled(record.properties->hasFillgateEnabled());
            properties->setHasEffectShowing(record.properties->hasEffectShowing());
            properties->setBitmapPosition(record.properties->bitmapPosition());
            m_walletFile.updateCardScalarProperties(id, *properties);
        }
    }
    card.purgeScalarProperties();
    m_walletFile.updateCardColorScalar(id, uint32_t(record.cardColor));
    m_walletFile.updateCardTextColorScalar(id, uint32_t(record.textColor));
    card.purgeCardColorScalar();
    card.purgeTextColorScalar();
    // A linked attachment needs only its path. An embedded one needs both a path, which supplies
    // the name, and bytes; without either, none is restored.
    if (record.attachmentIsLinked)
        card.setAttachment(CardAttachment(record.attachmentPath, true));
    else if (!record.attachmentPath.isNull() && !record.attachmentData.isEmpty())
        AttachmentTransfer::embedBytes(card, CardAttachment(record.attachmentPath, false).name(),
                                       record.attachmentData);
    // Picture bytes take precedence and are embedded along with their path; a path without bytes
    // is restored as a link.
    if (!record.pictureData.isEmpty())
        card.embedPictureData(record.pictureData, record.picturePath);
    else if (!record.picturePath.isEmpty())
        card.linkToPicture(record.picturePath);
}

// Builds a category and, recursively, everything recorded below it. A parentId of 0 means top
// level, so the parent stays null; any other identifier that finds no category ends the rebuild
// with null.
std::shared_ptr<CategoryObject> WalletDocument::undeleteCategory(const WalletObjectRecord& record, EditKind kind,
                                                                 CategoryObject* parent)
{
    if (!parent && record.parentId != 0) {
        parent = m_walletFile.categoryWithID(record.parentId).get();
        if (!parent)
            return nullptr;
    }
    std::shared_ptr<CategoryObject> category;
    if (!m_walletFile.addNewCategoryWithName(record.name, record.objectId, parent, &category))
        return nullptr;
    // Only the outermost category opens the undo group and registers a removal. The level goes 0
    // to 1 for it and 1 to 2 for a subcategory; the group is closed when the level is back at 0,
    // so begin and end stay paired.
    const bool outermost = m_undoRedoLevel == 0;
    if (outermost) {
        m_undoManager.beginUndoGrouping();
        registerRemoval(category->objectid(), kind, stepName(kind, false, false, record.name));
    }
    ++m_undoRedoLevel;
    if (record.icon)
        category->setIcon(record.icon);
    for (const auto& child : record.children) {
        if (child->isCard)
            undeleteCard(*child, kind, category.get());
        else
            undeleteCategory(*child, kind, category.get());
    }
    --m_undoRedoLevel;
    if (m_undoRedoLevel == 0) {
        m_undoManager.endUndoGrouping();
        m_undoManager.setActionName(stepName(kind, false, false, record.name));
    }
    selectWalletObject(category.get());
    return category;
}

// Returns false, after an alert, when no card is selected or the copy fails. The deletion of a cut
// comes after the copy has succeeded, so a failed copy leaves the card in the wallet.
bool WalletDocument::copyCardToPasteboard(bool cut)
{
    WalletObject* selected = getSelectedWalletObject();
    if (!selected || !selected->isCard()) {
        Alert::showAlertWithTitle(tr("Select the card you would like to %1.").arg(cut ? tr("cut") : tr("copy")));
        return false;
    }
    CardClipboard clipboard(m_walletFile);
    if (!clipboard.copyCardToPasteboard(selected->objectid())) {
        Alert::showAlertWithTitle(tr("Kestrin was unable to copy the selected card to the pasteboard."));
        return false;
    }
    if (cut)
        deleteObject(*selected, false, EditKind::Cut);
    return true;
}

// The target has to be a category; a selected card is refused, not replaced by its parent. The
// undo step is registered only once a pasted card exists, because it needs that card's identifier.
void WalletDocument::pasteCardFromPasteboard()
{
    WalletObject* selected = getSelectedWalletObject();
    if (!selected || selected->isCard()) {
        Alert::showAlertWithTitle(tr("Select the category you would like to paste the card into."));
        return;
    }
    CardClipboard clipboard(m_walletFile);
    std::shared_ptr<CardObject> pasted;
    if (!clipboard.pasteFromPasteboardToCategory(selected->objectid(), &pasted) || !pasted) {
        Alert::showAlertWithTitle(tr("Kestrin was unable to paste a card into the selected category."));
        return;
    }
    selectWalletObject(pasted.get());
    registerUndoPasteObject(*pasted);
}
