/*
 * Drives the editing of a card's field values, types and notes on top of PropertiesFieldsModel.
 * Events of the open value editor pass from ValueDelegate to eventFilter(), which sends keys to
 * valueEditorKey() and treats a loss of focus as the end of the edit. Tab asks isFieldValueValid()
 * and the other endings ask valueShouldEndEditing(); endValueEditing() then commits through the
 * model's setData(). The two checks share m_alreadyDisplayedValidationWarning. Most steps work on
 * the selected row, while the editor is found through the current index, so selectRow() keeps the
 * two together.
 */
#include "cardui/PropertiesFieldsPage.h"

#include "appkit/KestrinError.h"
#include "cardui/CardFieldLinks.h"
#include "cardui/PropertiesFieldValues.h"
#include "cardui/PropertiesFieldsModel.h"
#include "cardui/PropertiesText.h"
#include "ui_PropertiesFieldsPage.h"
#include "walletmodel/CardDefinitions.h"
#include "walletmodel/CardField.h"
#include "walletmodel/CardObject.h"

#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QStyledItemDelegate>
#include <QTimer>

namespace {

// The value cell's editor hands its keys and its end to the page, which checks numbers and dates
// before anything is committed.
class ValueDelegate : public QStyledItemDelegate {
public:
    // The filter is the page and is only pointed to; the parent, the table, owns the delegate.
    ValueDelegate(QObject* filter, QObject* parent) : QStyledItemDelegate(parent), m_filter(filter) {}
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QWidget* editor = QStyledItemDelegate::createEditor(parent, option, index);
        editor->setObjectName("fieldValueEditor");
        return editor;
    }
    // The view installs the delegate as event filter on each editor it opens. The base filter is
    // not called, so its own handling of Tab, Return and lost focus, which would commit unchecked,
    // does not run. The call goes through QObject, where eventFilter() is public.
    bool eventFilter(QObject* watched, QEvent* event) override { return m_filter->eventFilter(watched, event); }

private:
    QObject* m_filter;
};

} // namespace

PropertiesFieldsPage::PropertiesFieldsPage(PasswordGeneratorService& generator, QWidget* parent)
    : QWidget(parent), m_generator(generator), m_ui(std::make_unique<Ui::PropertiesFieldsPage>()),
      m_fields(new PropertiesFieldsModel(this))
{
    m_ui->setupUi(this);
    QTableView& table = *m_ui->fieldsTableView;
    table.setModel(m_fields);
    table.setItemDelegateForColumn(PropertiesFieldsModel::ValueColumn, new ValueDelegate(this, &table));
    QHeaderView& header = *table.horizontalHeader();
    header.setSectionResizeMode(PropertiesFieldsModel::NameColumn, QHeaderView::ResizeToContents);
    header.setSectionResizeMode(PropertiesFieldsModel::ValueColumn, QHeaderView::Stretch);
    header.setSectionResizeMode(PropertiesFieldsModel::IconColumn, QHeaderView::Fixed);
    header.resizeSection(PropertiesFieldsModel::IconColumn, 24);
    // setModel() creates a new selection model, so this connection has to come after it.
    connect(table.selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] { selectionChanged(); });
    connect(&table, &QTableView::clicked, this, [this](const QModelIndex& index) {
        if (index.column() != PropertiesFieldsModel::IconColumn)
            return;
        // After the click has selected the row.
        const QString icon = index.data(Qt::UserRole).toString();
        QTimer::singleShot(0, this, [this, icon] {
            if (icon == "values")
                doClickOnValuesIcon();
            else if (icon == "User")
                doClickOnUserIcon();
            else if (icon == "key")
                doClickOnKeyIcon();
            else if (icon == "calendar")
                doClickOnDateIcon();
        });
    });
    // The item's index is passed on as the type number, so the order of the names must follow the
    // type numbers. activated fires only on the user's choice, not when showFieldType() sets the
    // index.
    m_ui->fieldTypePopUpButton->addItems(CardDefinitions::fieldTypeNameList());
    connect(m_ui->fieldTypePopUpButton, &QComboBox::activated, this, [this](int type) { changeFieldType(type); });
    connect(m_ui->generatePasswordButton, &QPushButton::clicked, this, [this] { pressGeneratePasswordButton(); });
    m_ui->notesView->installEventFilter(this);
}

PropertiesFieldsPage::~PropertiesFieldsPage() = default;

void PropertiesFieldsPage::setCard(const std::shared_ptr<CardObject>& card)
{
    m_card = card;
    m_fields->setCard(card);
    m_ui->notesView->setPlainText(card ? card->notes() : QString());
}

void PropertiesFieldsPage::selectionChanged()
{
    const std::shared_ptr<CardField> field = getSelectedField();
    m_ui->generatePasswordButton->setEnabled(field != nullptr);
    m_ui->fieldTypePopUpButton->setEnabled(field != nullptr);
    if (field)
        showFieldType(*field);
}

void PropertiesFieldsPage::showFieldType(const CardField& field)
{
    // Tables and logos show as text.
    const QSignalBlocker block(m_ui->fieldTypePopUpButton);
    // Type 11 selects item 11, while 5 and 6 select item 0; the field keeps its real type.
    m_ui->fieldTypePopUpButton->setCurrentIndex(field.type() == 5 || field.type() == 6 ? 0 : int(field.type()));
}

void PropertiesFieldsPage::beginEditing()
{
    if (m_fields->rowCount() == 0)
        return;
    if (getSelectedRow() < 0)
        selectRow(0);
    // An editor that is already open is left alone, so text being typed survives.
    if (!valueEditor())
        doClickOnFieldsTable();
}

std::shared_ptr<CardField> PropertiesFieldsPage::getSelectedField() const
{
    return m_fields->fieldAt(getSelectedRow());
}

int PropertiesFieldsPage::getSelectedRow() const
{
    // selectedRows() lists only rows selected in all their columns, so the table has to select
    // whole rows.
    const QModelIndexList rows = m_ui->fieldsTableView->selectionModel()->selectedRows();
    return rows.isEmpty() ? -1 : rows.first().row();
}

void PropertiesFieldsPage::selectRow(int row)
{
    m_ui->fieldsTableView->selectRow(row);
    // valueEditor() starts from the current index, so that must move along with the selection.
    m_ui->fieldsTableView->setCurrentIndex(m_fields->index(row, PropertiesFieldsModel::ValueColumn));
}

void PropertiesFieldsPage::doClickOnFieldsTable()
{
    const int row = getSelectedRow();
    if (row < 0)
        return;
    m_ui->fieldsTableView->setFocus();
    m_ui->fieldsTableView->edit(m_fields->index(row, PropertiesFieldsModel::ValueColumn));
}

QWidget* PropertiesFieldsPage::valueEditor() const
{
    const QModelIndex current = m_ui->fieldsTableView->currentIndex();
    if (!current.isValid())
        return nullptr;
    // indexWidget() also returns an open editor. The column is fixed, so the editor is found even
    // when the current cell is the name or the icon.
    return m_ui->fieldsTableView->indexWidget(m_fields->index(current.row(), PropertiesFieldsModel::ValueColumn));
}

bool PropertiesFieldsPage::isFieldValueValid()
{
    const std::shared_ptr<CardField> field = getSelectedField();
    auto* editor = qobject_cast<QLineEdit*>(valueEditor());
    // With no field, no editor or no text there is nothing to refuse.
    if (!field || !editor || editor->text().isEmpty())
        return true;
    if (PropertiesFieldValues::isValidValue(field->type(), editor->text()))
        return true;
    PropertiesText::alert(window(), PropertiesFieldValues::invalidValueMessage(field->type()),
                          PropertiesFieldValues::invalidValueInformation(field->type()));
    // Tells valueShouldEndEditing() that the user has already seen the alert for this value.
    m_alreadyDisplayedValidationWarning = true;
    return false;
}

bool PropertiesFieldsPage::valueShouldEndEditing()
{
    const std::shared_ptr<CardField> field = getSelectedField();
    auto* editor = qobject_cast<QLineEdit*>(valueEditor());
    if (!field)
        return false;
    if (!editor || PropertiesFieldValues::isValidValue(field->type(), editor->text()))
        return true;
    // The flag silences one refusal and is then cleared. With "abc" in a numeric field, Tab shows
    // the alert, the next attempt to end the edit is refused silently, and the one after that
    // shows the alert again.
    if (m_alreadyDisplayedValidationWarning) {
        m_alreadyDisplayedValidationWarning = false;
        return false;
    }
    PropertiesText::alert(window(), PropertiesFieldValues::invalidValueMessage(field->type()),
                          PropertiesFieldValues::invalidValueInformation(field->type()));
    return false;
}

void PropertiesFieldsPage::endValueEditing(QWidget* editor)
{
    auto* delegate = m_ui->fieldsTableView->itemDelegateForColumn(PropertiesFieldsModel::ValueColumn);
    // commitData has to come first, as closeEditor gives up the editor and its text. Callers check
    // the value beforehand: setData() refuses an invalid one, and closing would then lose what was
    // typed.
    emit delegate->commitData(editor);
    emit delegate->closeEditor(editor, QAbstractItemDelegate::NoHint);
}

void PropertiesFieldsPage::moveToRow(int row)
{
    // The edit ends before the selection moves, because valueEditor() would look in the new row
    // afterwards.
    if (QWidget* editor = valueEditor())
        endValueEditing(editor);
    selectRow(row);
    doClickOnFieldsTable();
}

bool PropertiesFieldsPage::saveTypedText()
{
    if (QWidget* editor = valueEditor()) {
        // A refused value also leaves the notes unsaved, so the caller has to try again.
        if (!valueShouldEndEditing())
            return false;
        endValueEditing(editor);
    }
    saveNotes();
    return true;
}

void PropertiesFieldsPage::dropTypedValue()
{
    if (QWidget* editor = valueEditor())
        emit m_ui->fieldsTableView->itemDelegateForColumn(PropertiesFieldsModel::ValueColumn)
            ->closeEditor(editor, QAbstractItemDelegate::RevertModelCache);
}

void PropertiesFieldsPage::saveNotes()
{
    // Unchanged notes are not written, so merely leaving the view does not modify the card.
    if (m_card && m_ui->notesView->toPlainText() != m_card->notes())
        m_card->setNotes(m_ui->notesView->toPlainText());
}

bool PropertiesFieldsPage::valueEditorKey(QWidget& editor, int key)
{
    if (key == Qt::Key_Tab || key == Qt::Key_Backtab) {
        if (isFieldValueValid()) {
            const int rows = m_fields->rowCount();
            const int row = getSelectedRow();
            // The move wraps at both ends. With three rows, Tab goes from row 2 to 0, and Back-tab
            // from row 0 to 3 - 1 = 2.
            moveToRow(key == Qt::Key_Tab ? (row + 1 >= rows ? 0 : row + 1) : (row < 1 ? rows : row) - 1);
        }
        // The key is consumed even when the value is invalid, so the focus stays in the cell.
        return true;
    }
    // Return stores the typed value as leaving the cell would; an invalid one stays.
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        if (valueShouldEndEditing())
            endValueEditing(&editor);
        return true;
    }
    // Escape skips the check, so the user can get out of an invalid value; nothing is committed.
    if (key == Qt::Key_Escape) {
        emit m_ui->fieldsTableView->itemDelegateForColumn(PropertiesFieldsModel::ValueColumn)
            ->closeEditor(&editor, QAbstractItemDelegate::RevertModelCache);
        return true;
    }
    return false;
}

bool PropertiesFieldsPage::eventFilter(QObject* watched, QEvent* event)
{
    QWidget* editor = valueEditor();
    if (editor && watched == editor) {
        if (event->type() == QEvent::KeyPress)
            return valueEditorKey(*editor, static_cast<QKeyEvent*>(event)->key());
        if (event->type() == QEvent::FocusOut) {
            // A pop-up (an alert, a pick list) takes the focus for a moment; any other loss ends
            // the edit when the value allows it.
            if (QApplication::activePopupWidget() || QApplication::activeModalWidget())
                return true;
            // A refused value keeps its editor open although the focus has gone.
            if (valueShouldEndEditing())
                endValueEditing(editor);
            return true;
        }
        return false;
    }
    // The event still goes on to the view after the notes are stored.
    if (watched == m_ui->notesView && event->type() == QEvent::FocusOut)
        saveNotes();
    return QWidget::eventFilter(watched, event);
}

void PropertiesFieldsPage::changeFieldType(int type)
{
    const std::shared_ptr<CardField> field = getSelectedField();
    if (!field)
        return;
    const int row = getSelectedRow();
    const uint32_t previousType = field->type();
    // Read while the field is still a date, because this is the text put back after the type
    // changes. Going from type 11 to 0 restores it; going to 10 does not.
    const QString previousDate = previousType == PropertiesFieldValues::kDateType ? field->stringValue() : QString();
    int64_t proposed = type;
    KestrinError error(0);
    // validateType() receives a pointer to the proposed type and may change it, so the code below
    // uses proposed, not type. A refusal with error code 0 shows no message.
    if (!CardFieldLinks::validateType(*field, &proposed, &error)) {
        if (error.code() != 0)
            PropertiesText::presentError(window(), error);
    } else if (uint32_t(proposed) != previousType) {
        field->setType(uint32_t(proposed));
        // A date that becomes text keeps the text it showed.
        if (previousType == PropertiesFieldValues::kDateType && proposed != PropertiesFieldValues::kNumericType &&
            proposed != PropertiesFieldValues::kDateType && !previousDate.isEmpty())
            field->setObjectValue(previousDate);
    }
    // These steps also run after a refusal, which returns the pop-up to the field's real type. The
    // row is selected again because a reset in reload() clears the selection.
    m_fields->reload();
    selectRow(row);
    showFieldType(*field);
    doClickOnFieldsTable();
}
