#pragma once
#include <QWidget>

#include <memory>

class CardField;
class CardObject;
class DatePickerController;
class PasswordGeneratorService;
class PropertiesFieldsModel;
class QMenu;

namespace Ui {
class PropertiesFieldsPage;
}

// The fields page of the properties window: the card's typed fields in a three-column table
// (name, value, the helper's icon), the selected field's type, Generate Password and the card's
// notes. Numbers and dates are checked while typed: an invalid value keeps its cell in editing.
// The helpers of the icon column (pick lists, the wallet's user names, the date picker, passwords)
// fill the selected field.
class PropertiesFieldsPage : public QWidget {
    Q_OBJECT
public:
    explicit PropertiesFieldsPage(PasswordGeneratorService& generator, QWidget* parent = nullptr);
    ~PropertiesFieldsPage() override;

    void setCard(const std::shared_ptr<CardObject>& card);
    // The page is shown: the selected row (row 0 when none is) is edited unless a value already is.
    void beginEditing();
    // Commits the value being typed and the notes; false, with the alert of the field's type, while
    // the value does not validate (it stays in its editor).
    bool saveTypedText();
    // Closes the value editor without storing what it holds (the wallet closes on a refused value).
    void dropTypedValue();

    std::shared_ptr<CardField> getSelectedField() const;
    int getSelectedRow() const;
    void selectRow(int row);
    // Starts editing the selected row's value.
    void doClickOnFieldsTable();
    // The open editor of the selected row's value; none while no value is being edited.
    QWidget* valueEditor() const;

    // The helpers of the icon column and the Generate Password button.
    QMenu* showPopupListAtPoint(const QPoint& point, const QStringList& values);
    void doClickOnValuesIcon();
    void doClickOnUserIcon();
    void doClickOnKeyIcon();
    // The date picker beside the selected date field's value; the day clicked becomes its value.
    DatePickerController* doClickOnDateIcon();
    void updateDateField(uint32_t fieldId, const QDateTime& date);
    void pressGeneratePasswordButton();
    bool appendPasswordToField(const QString& password);
    bool appendMemoryAidToNote(const QString& aid);
    void changeFieldType(int type);

    Ui::PropertiesFieldsPage& ui() const { return *m_ui; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void selectionChanged();
    void showFieldType(const CardField& field);
    // The value editor's end: false (with the alert, unless Tab just showed it) while invalid.
    bool valueShouldEndEditing();
    bool isFieldValueValid();
    // Stores the editor's value in its field and closes the editor.
    void endValueEditing(QWidget* editor);
    void moveToRow(int row);
    // A key of the value editor: Tab and Back-tab move on when the value is valid, Return stores it.
    bool valueEditorKey(QWidget& editor, int key);
    void saveNotes();
    // The centre of the selected row's icon cell, where pick lists open.
    QPoint iconCellCentre() const;

    PasswordGeneratorService& m_generator;
    std::unique_ptr<Ui::PropertiesFieldsPage> m_ui;
    PropertiesFieldsModel* m_fields;
    std::shared_ptr<CardObject> m_card;
    bool m_alreadyDisplayedValidationWarning = false;
};
