#include "syncui/manager/AddFolderSheet.h"

#include "appkit/AppSeams.h"
#include "syncui/manager/FolderChoice.h"
#include "syncui/manager/SyncLocationChanges.h"
#include "syncui/manager/SyncLocationIcons.h"
#include "ui_AddFolderSheet.h"

AddFolderSheet::AddFolderSheet(QWidget* parent) : QDialog(parent), m_ui(std::make_unique<Ui::AddFolderSheet>())
{
    m_ui->setupUi(this);
    m_ui->folderPicture->setPixmap(syncSetupImage(QStringLiteral("Folder32")));
    connect(m_ui->folderChooseButton, &QPushButton::clicked, this,
            [this] { chooseFolderIntoField(*m_ui->folderPathField, this); });
    connect(m_ui->folderOkButton, &QPushButton::clicked, this, &AddFolderSheet::pressedOk);
    connect(m_ui->folderCancelButton, &QPushButton::clicked, this, &QDialog::reject);
}

AddFolderSheet::~AddFolderSheet() = default;

bool AddFolderSheet::run(syncui::SyncLocationChanges& changes)
{
    m_ui->folderNameField->clear();
    m_ui->folderPathField->clear();
    m_changes = &changes;
    const bool accepted = AppSeams::modalRunner().runModal(*this);
    m_changes = nullptr;
    return accepted;
}

QString AddFolderSheet::name() const { return m_ui->folderNameField->text(); }

QString AddFolderSheet::path() const { return m_ui->folderPathField->text(); }

void AddFolderSheet::pressedOk()
{
    if (!m_changes)
        return;
    if (!m_changes->validateLocationPath(path(), this)) {
        m_ui->folderPathField->setFocus();
        return;
    }
    if (!name().isEmpty() && !m_changes->validateLocationName(name(), nullptr, this)) {
        m_ui->folderNameField->setFocus();
        return;
    }
    accept();
}
