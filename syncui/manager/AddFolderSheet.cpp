#include "syncui/manager/AddFolderSheet.h"

#include "syncui/manager/SyncLocationIcons.h"
#include "ui_AddFolderSheet.h"

AddFolderSheet::AddFolderSheet(QWidget* parent) : QDialog(parent), m_ui(std::make_unique<Ui::AddFolderSheet>())
{
    m_ui->setupUi(this);
    m_ui->folderPicture->setPixmap(syncSetupImage(QStringLiteral("Folder32")));
    connect(m_ui->folderChooseButton, &QPushButton::clicked, this, [this] {
        if (chooseClicked)
            chooseClicked();
    });
    connect(m_ui->folderOkButton, &QPushButton::clicked, this, [this] {
        if (okClicked)
            okClicked();
    });
    connect(m_ui->folderCancelButton, &QPushButton::clicked, this, &QDialog::reject);
}

AddFolderSheet::~AddFolderSheet() = default;

QLineEdit& AddFolderSheet::nameField() { return *m_ui->folderNameField; }

QLineEdit& AddFolderSheet::pathField() { return *m_ui->folderPathField; }

void AddFolderSheet::clear()
{
    m_ui->folderNameField->clear();
    m_ui->folderPathField->clear();
}
