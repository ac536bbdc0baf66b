#pragma once
#include <QPointer>
#include <QWidget>

#include <memory>

class CardObject;
class PropertiesAppearancePage;
class PropertiesAttachmentPage;
class PropertiesFieldsPage;
class PropertiesNoteCardPage;
class PasswordGeneratorService;
class PropertiesPicturePage;
class WalletDatabaseFile;
class WalletObject;

namespace Ui {
class PropertiesView;
}

// The properties window of a wallet window: a tool window that edits the object selected in the
// tree. It names the object (a category, a card or a shortcut) and, for a card, shows the page of
// the chosen segment: fields and notes, appearance, background picture, attachment, or a note
// card's text. It chooses the page and hands it the card; the pages change the card through the
// model's setters, which commit and register their undo steps, and never talk to each other.
class PropertiesViewController : public QWidget {
public:
    // Tabs: 0 fields, 1 appearance, 2 background picture, 3 attachment, 4 (empty), 5 note text.
    enum Tab { FieldsTab = 0, AppearanceTab, BackgroundTab, AttachmentTab, FifthTab, NoteCardTab };

    // The fields page generates passwords with the generator.
    PropertiesViewController(WalletDatabaseFile& wallet, QWidget* walletWindow, PasswordGeneratorService& generator);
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
    // The wallet closes: stores what is typed when it validates, else drops it after its one alert,
    // so that nothing asks again as the windows go.
    void saveOrDropTypedText();

    int currentTab() const;
    void showEditTabAtIndex(int tab);
    void selectEditViewControl(int segment);

    PropertiesFieldsPage& fieldsPage() const;
    PropertiesAppearancePage& appearancePage() const;
    PropertiesPicturePage& picturePage() const;
    PropertiesAttachmentPage& attachmentPage() const;
    PropertiesNoteCardPage& noteCardPage() const;
    Ui::PropertiesView& ui() const { return *m_ui; }

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    std::shared_ptr<CardObject> selectedCard() const;
    void showObject();
    void checkSegment(int tab);
    bool nameShouldEndEditing(const QString& typed);
    void commitName(class QLineEdit& field);
    // Without a saved frame: just right of the wallet window, moved left to end inside the
    // screen, its bottom at the wallet window's content bottom, as tall as its content.
    void placeWindow(bool keepSize);
    // The user hid the window: the next wallet window starts without it, at this size later.
    void rememberHidden();

    WalletDatabaseFile& m_wallet;
    QPointer<QWidget> m_walletWindow;
    std::unique_ptr<Ui::PropertiesView> m_ui;
    PropertiesFieldsPage* m_fieldsPage;
    std::shared_ptr<WalletObject> m_object;
    bool m_placed = false;
};
