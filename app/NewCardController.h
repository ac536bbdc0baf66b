#pragma once
#include <QDialog>
#include <QObject>
#include <QPointer>

#include <cstdint>

class QLineEdit;
class QListWidget;
class WalletDocument;

// The sheet that makes a card: a name and a template. It makes the card in the category, selects
// it, gives it the name as its title, shows it in the properties window and registers its undo.
// One per document, reused for every prompt; the sheet is window-modal and shown with open().
class NewCardController : public QObject {
    Q_OBJECT
public:
    explicit NewCardController(WalletDocument& document);
    ~NewCardController() override;

    void promptForNewCardInCategory(uint64_t categoryId);
    QDialog* sheet() const { return m_sheet; }
    // OK and a double click on a template; the sheet stays open when no card is made.
    void pressedOK();
    void pressedCancel();

private:
    void makeSheet();

    WalletDocument& m_ownerDocument;
    QPointer<QDialog> m_sheet;
    QLineEdit* m_nameField = nullptr;
    QListWidget* m_templateTable = nullptr;
    uint64_t m_categoryId = 0;
};
