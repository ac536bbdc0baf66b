// The helpers of the fields page's icon column and its Generate Password button.
#include "appkit/services/PasswordGeneratorService.h"
#include "base/qt/ErrorObject.h"
#include "cardui/DatePickerController.h"
#include "cardui/PropertiesFieldValues.h"
#include "cardui/PropertiesFieldsModel.h"
#include "cardui/PropertiesFieldsPage.h"
#include "cardui/PropertiesText.h"
#include "ui_PropertiesFieldsPage.h"
#include "walletmodel/CardField.h"
#include "walletmodel/CardObject.h"
#include "walletmodel/WalletDatabaseFile.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QTimeZone>

using PropertiesText::localized;

// The point is in the table viewport's coordinates, the ones showPopupListAtPoint converts to the
// screen.
QPoint PropertiesFieldsPage::iconCellCentre() const
{
    return m_ui->fieldsTableView->visualRect(m_fields->index(getSelectedRow(), PropertiesFieldsModel::IconColumn))
        .center();
}

// Returns while the menu is still open, since popup() does not wait. The menu deletes itself on
// closing, so the returned pointer must not be kept beyond that.
QMenu* PropertiesFieldsPage::showPopupListAtPoint(const QPoint& point, const QStringList& values)
{
    auto* menu = new QMenu(localized("Values List"), this);
    menu->setObjectName("valuesListMenu");
    menu->setAttribute(Qt::WA_DeleteOnClose);
    for (int i = 0; i < values.size(); ++i) {
        QAction* item = menu->addAction(values[i]);
        item->setData(i);
        // The text is copied into the handler because the caller's list is usually gone by the
        // time an item is picked. The field is looked up at that moment, and with no field
        // selected the pick does nothing.
        connect(item, &QAction::triggered, this, [this, value = values[i]] {
            const std::shared_ptr<CardField> field = getSelectedField();
            if (!field)
                return;
            field->setObjectValue(value);
            // An open editor keeps its own text, so it is given the new value too; the cast yields
            // null when there is no editor or it is no line edit.
            if (auto* editor = qobject_cast<QLineEdit*>(valueEditor()))
                editor->setText(value);
        });
    }
    menu->popup(m_ui->fieldsTableView->viewport()->mapToGlobal(point));
    return menu;
}

void PropertiesFieldsPage::doClickOnValuesIcon()
{
    const std::shared_ptr<CardField> field = getSelectedField();
    if (!field)
        return;
    QStringList values;
    // A definition without a "Values" array yields an empty list, and then no menu appears.
    for (const QJsonValue& value : field->fieldDefinition()["Values"].toArray())
        values << value.toString();
    if (!values.isEmpty())
        showPopupListAtPoint(iconCellCentre(), values);
}

void PropertiesFieldsPage::doClickOnUserIcon()
{
    // The names come from the wallet the card belongs to; without a card, a wallet or any names,
    // no menu appears.
    WalletDatabaseFile* wallet = m_card ? m_card->walletFile() : nullptr;
    const std::optional<QStringList> names = wallet ? wallet->getUserNameList() : std::nullopt;
    if (names && !names->isEmpty() && getSelectedField())
        showPopupListAtPoint(iconCellCentre(), *names);
}

// Does not wait for a date: the picker is shown and returned, and the chosen date arrives later
// through the target set here. The result is null when no field is selected.
DatePickerController* PropertiesFieldsPage::doClickOnDateIcon()
{
    const std::shared_ptr<CardField> field = getSelectedField();
    if (!field)
        return nullptr;
    DatePickerController* picker = DatePickerController::datePickerController(window());
    picker->setTimeZone(QTimeZone::utc());
    const QVariant value = field->objectValue();
    // A value that is empty or no date-time is not passed on to the picker.
    if (value.typeId() == QMetaType::QDateTime && value.toDateTime().isValid())
        picker->setDateValue(value.toDateTime());
    // The handler keeps the field's id and a guarded pointer to the page, since the date may
    // arrive after the selection has moved or the page is gone.
    const uint32_t fieldId = field->fieldId();
    QPointer<PropertiesFieldsPage> self(this);
    picker->setTarget([self, fieldId](const QDateTime& date) {
        if (self)
            self->updateDateField(fieldId, date);
    });
    QTableView& table = *m_ui->fieldsTableView;
    picker->showRelativeToRect(table.visualRect(m_fields->index(getSelectedRow(), PropertiesFieldsModel::ValueColumn)),
                               *table.viewport());
    return picker;
}

void PropertiesFieldsPage::updateDateField(uint32_t fieldId, const QDateTime& date)
{
    // Looks the field up in the current card; when there is no such field, the late date is
    // dropped.
    const std::shared_ptr<CardField> field = m_card ? m_card->fieldById(fieldId) : nullptr;
    if (!field)
        return;
    field->setObjectValue(date);
    // The editor belongs to the selected row, so it is touched only while that row is still the
    // dated field; otherwise another field's text would be overwritten. It gets the field's own
    // string form of the date.
    if (auto* editor = qobject_cast<QLineEdit*>(valueEditor()); editor && getSelectedField() == field)
        editor->setText(field->stringValue());
}

// Generates straight from the saved preferences, without the generator window. A null password
// means failure: the error is shown, and neither the field nor the note changes.
void PropertiesFieldsPage::doClickOnKeyIcon()
{
    QString aid;
    ErrorObject error;
    const QString password = m_generator.generatePasswordFromPreferences(&aid, &error);
    if (password.isNull()) {
        PropertiesText::presentError(window(), error);
        return;
    }
    appendPasswordToField(password);
    // The aid goes into the note only when the preference asks for it and the generator supplied
    // one.
    if (m_generator.appendMemoryAidToNote() && !aid.isEmpty())
        appendMemoryAidToNote(aid);
}

void PropertiesFieldsPage::pressGeneratePasswordButton()
{
    const std::shared_ptr<CardField> field = getSelectedField();
    if (!field) {
        PropertiesText::alert(window(), localized("Please select a field to generate a password for."),
                              QStringLiteral("A field must be selected before building a password. Select the field "
                                             "you would like to build a password for and then click the Generate "
                                             "Password button."));
        return;
    }
    // Tested before the window opens, so the user does not build a password that the field cannot
    // take.
    if (field->type() == PropertiesFieldValues::kDateType) {
        PropertiesText::alert(window(), localized("A password cannot be generated for a date field."),
                              QStringLiteral("The field you have chosen to build a password for is a date field; "
                                             "however, a date field cannot contain a password. Please select another "
                                             "field to build a password for and then click the Generate Password "
                                             "button."));
        return;
    }
    QPointer<PropertiesFieldsPage> self(this);
    // The page may be destroyed while the window is open, so it is tested before m_generator, a
    // member, is read again.
    if (!m_generator.showGeneratePasswordWindow() || !self)
        return;
    const QString password = m_generator.generatedPassword();
    if (!password.isEmpty())
        appendPasswordToField(password);
    const QString aid = m_generator.generatedMemoryAid();
    if (m_generator.appendMemoryAidToNote() && !aid.isEmpty())
        appendMemoryAidToNote(aid);
}

// Adds to the field's value instead of replacing it: "abc" and the password "xyz" give "abc xyz",
// while an empty value becomes just "xyz". Returns false when no field is selected.
bool PropertiesFieldsPage::appendPasswordToField(const QString& password)
{
    const std::shared_ptr<CardField> field = getSelectedField();
    if (!field)
        return false;
    auto* editor = qobject_cast<QLineEdit*>(valueEditor());
    // An open editor may hold typing that has not reached the field yet, so its text comes before
    // the stored value.
    const QString current = editor ? editor->text() : field->stringValue();
    const QString value = current.isEmpty() ? password : QStringLiteral("%1 %2").arg(current, password);
    field->setObjectValue(value);
    if (editor)
        editor->setText(value);
    return true;
}

// Puts the aid on a new line after existing notes, or makes it the whole note when there are none.
// Returns false without a card.
bool PropertiesFieldsPage::appendMemoryAidToNote(const QString& aid)
{
    if (!m_card)
        return false;
    const QString notes = m_card->notes();
    m_card->setNotes(notes.isEmpty() ? aid : QStringLiteral("%1\n%2").arg(notes, aid));
    // Read back from the card, so the view shows what was actually stored.
    m_ui->notesView->setPlainText(m_card->notes());
    return true;
}
