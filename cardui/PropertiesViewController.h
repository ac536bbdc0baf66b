#pragma once
#include "base/qt/ObservationToken.h"

#include <QColor>
#include <QPointer>
#include <QWidget>

#include <memory>
#include <optional>

class CardField;
class CardObject;
class DatePickerController;
class PropertiesFieldsModel;
class QMenu;
class QModelIndex;
class WalletDatabaseFile;
class WalletObject;

namespace Ui {
class PropertiesView;
}

// The properties window of a wallet window: a tool window that edits the object selected in the
// tree. A category's name; a card's (or shortcut's) name, its typed field values (numbers and
// dates checked while typed), field types, appearance, background picture, attachment and notes,
// or a note card's text. Every change goes through the model's setters, which commit and register
// their undo steps; the card face follows the card's own announcements.
class PropertiesViewController : public QWidget {
public:
    // Tabs: 0 fields, 1 appearance, 2 background picture, 3 attachment, 4 (empty), 5 note text.
    enum Tab { FieldsTab = 0, AppearanceTab, BackgroundTab, AttachmentTab, FifthTab, NoteCardTab };

    PropertiesViewController(WalletDatabaseFile& wallet, QWidget* walletWindow);
    ~PropertiesViewController() override;

    // The tree's selection: the object to edit, or none.
    void selectWalletObject(WalletObject* object);
    WalletObject* selectedObject() const;
    // Opens the window on the tab that suits the selected object.
    void showPropertiesView();
    bool isPropertiesViewShowing() const { return isVisible(); }
    // Shows the window: without a saved frame just right of the wallet window, inside the screen,
    // its bottom at the wallet window's; at the size it had when the user last hid it.
    void openPropertiesView();
    // Hides it after saving the typed text; false (and it stays) while that does not validate.
    bool closePropertiesView();
    // View > Properties; hiding it here is remembered for the next wallet window.
    void togglePropertiesView();
    // Ends the edit in progress and commits it; false while the typed value does not validate.
    bool loseFocusToSaveText();

    int currentTab() const;
    void showEditTabAtIndex(int tab);
    void selectEditViewControl(int segment);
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

    // Appearance.
    void changeCardColor(const QColor& color);
    void changeTextColor(const QColor& color);
    // The icon picker for the selected object, anchored at the appearance tab's icon control.
    void changeIcon();
    void embedCardPicture();
    void removeCardPicture();
    void embedCardAttachment();
    void removeCardAttachment();
    void openCardAttachment();

    Ui::PropertiesView& ui() const { return *m_ui; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    std::shared_ptr<CardObject> selectedCard() const;
    void showObject();
    void fillAppearance();
    void fillBackground();
    void fillAttachment();
    bool nameShouldEndEditing(const QString& typed);
    void commitName();
    // The value editor's end: false (with the alert, unless Tab just showed it) while invalid.
    bool valueShouldEndEditing();
    bool isFieldValueValid();
    // Stores the editor's value in its field and closes the editor.
    void endValueEditing(QWidget* editor);
    void moveToRow(int row);
    // Without a saved frame: just right of the wallet window, moved left to end inside the
    // screen, its bottom at the wallet window's content bottom, as tall as its content.
    void placeWindow(bool keepSize);
    // The user hid the window: the next wallet window starts without it, at this size later.
    void rememberHidden();
    void presentError(const class ErrorObject& error);
    // The colour dialog, run modally; none when cancelled (or when the window went away).
    std::optional<QColor> chooseColor(const QColor& current, const char* title);
    void alert(const QString& message, const QString& information);

    WalletDatabaseFile& m_wallet;
    QPointer<QWidget> m_walletWindow;
    std::unique_ptr<Ui::PropertiesView> m_ui;
    PropertiesFieldsModel* m_fields;
    std::shared_ptr<WalletObject> m_object;
    bool m_alreadyDisplayedValidationWarning = false;
    bool m_filling = false;
    bool m_placed = false;
};
