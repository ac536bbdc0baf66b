#include "syncui/manager/AddFolderSheet.h"

#include "syncui/manager/SyncLocationIcons.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

AddFolderSheet::AddFolderSheet(QWidget* parent) : QDialog(parent), m_name(new QLineEdit), m_path(new QLineEdit)
{
    setObjectName("addFolderSheet");
    setWindowTitle(tr("Add Folder Location"));
    setWindowModality(Qt::WindowModal);
    m_name->setObjectName("folderNameField");
    m_path->setObjectName("folderPathField");
    auto* picture = new QLabel;
    picture->setPixmap(syncSetupImage(QStringLiteral("Folder32")));
    picture->setAlignment(Qt::AlignTop);
    auto* intro = new QLabel(tr("Choose a folder on this computer, on a removable disk or on a server to keep a "
                                "copy of the wallet in."));
    intro->setWordWrap(true);
    auto* choose = new QPushButton(tr("Choose\u2026"));
    choose->setObjectName("folderChooseButton");
    choose->setAutoDefault(false);
    auto* cancel = new QPushButton(tr("Cancel"));
    cancel->setObjectName("folderCancelButton");
    cancel->setAutoDefault(false);
    auto* ok = new QPushButton(tr("OK"));
    ok->setObjectName("folderOkButton");
    ok->setDefault(true);

    auto* fields = new QGridLayout;
    fields->addWidget(intro, 0, 0, 1, 3);
    fields->addWidget(new QLabel(tr("Name:")), 1, 0);
    fields->addWidget(m_name, 1, 1, 1, 2);
    fields->addWidget(new QLabel(tr("Path:")), 2, 0);
    fields->addWidget(m_path, 2, 1);
    fields->addWidget(choose, 2, 2);
    fields->setRowStretch(3, 1);
    auto* content = new QHBoxLayout;
    content->addWidget(picture);
    content->addLayout(fields, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(cancel);
    buttons->addWidget(ok);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(content, 1);
    layout->addLayout(buttons);
    resize(480, 200);

    connect(choose, &QPushButton::clicked, this, [this] {
        if (chooseClicked)
            chooseClicked();
    });
    connect(ok, &QPushButton::clicked, this, [this] {
        if (okClicked)
            okClicked();
    });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

void AddFolderSheet::clear()
{
    m_name->clear();
    m_path->clear();
}
