#pragma once
#include <QDialog>
#include <QObject>
#include <QPointer>

#include <cstdint>

class QLineEdit;
class WalletDocument;

// The sheet that makes a category under a parent (0: the top level), selects it, shows it in the
// properties window and registers its undo. One per document; the sheet is window-modal.
class NewCategoryController : public QObject {
    Q_OBJECT
public:
    explicit NewCategoryController(WalletDocument& document);
    ~NewCategoryController() override;

    void promptForNewCategoryInCategory(uint64_t parentId);
    QDialog* sheet() const { return m_sheet; }
    void pressedOk();
    void pressedCancel();

private:
    void makeSheet();

    WalletDocument& m_ownerDocument;
    QPointer<QDialog> m_sheet;
    QLineEdit* m_nameField = nullptr;
    uint64_t m_parentId = 0;
};
