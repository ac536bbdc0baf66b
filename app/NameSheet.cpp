/*
 * Builds a small dialog around a name field and hands back plain pointers to the two widgets its
 * callers need. make() runs once per dialog, while open() can be called on it repeatedly with a
 * new proposal.
 */
#include "app/NameSheet.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

NameSheet NameSheet::make(QWidget* parent, const QString& objectName, const QString& prompt, QWidget* extra,
                          std::function<void()> ok, std::function<void()> cancel)
{
    NameSheet sheet;
    // The parent widget owns the dialog; NameSheet does not, so copies of it can be made and
    // dropped freely.
    sheet.dialog = new QDialog(parent, Qt::Sheet);
    sheet.dialog->setObjectName(objectName);
    sheet.dialog->setWindowModality(Qt::WindowModal);
    auto* layout = new QVBoxLayout(sheet.dialog);
    layout->addWidget(new QLabel(prompt, sheet.dialog));
    sheet.nameField = new QLineEdit(sheet.dialog);
    sheet.nameField->setObjectName("nameField");
    layout->addWidget(sheet.nameField);
    if (extra) {
        // The dialog takes over the extra widget and deletes it with itself.
        extra->setParent(sheet.dialog);
        layout->addWidget(extra);
    }
    auto* buttons = new QDialogButtonBox(sheet.dialog);
    QPushButton* okButton = buttons->addButton(QDialogButtonBox::Ok);
    okButton->setObjectName("okButton");
    okButton->setDefault(true);
    QPushButton* cancelButton = buttons->addButton(QDialogButtonBox::Cancel);
    cancelButton->setObjectName("cancelButton");
    layout->addWidget(buttons);
    QObject::connect(okButton, &QPushButton::clicked, sheet.dialog, std::move(ok));
    QObject::connect(cancelButton, &QPushButton::clicked, sheet.dialog, std::move(cancel));
    return sheet;
}

void NameSheet::open(const QString& proposedName) const
{
    nameField->setText(proposedName);
    // Must follow setText(), which drops any selection.
    nameField->selectAll();
    nameField->setFocus();
    // Returns at once; the answer arrives through the button handlers.
    dialog->open();
}
