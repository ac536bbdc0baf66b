#include "syncui/manager/EditSyncLocationSheet.h"

#include "ui_EditSyncLocation.h"

#include <QButtonGroup>

EditSyncLocationSheet::EditSyncLocationSheet(QWidget* parent)
    : QDialog(parent), m_ui(std::make_unique<Ui::EditSyncLocation>()), m_cells(new QButtonGroup(this))
{
    m_ui->setupUi(this);
    setWindowModality(Qt::WindowModal);
    m_directionTab = m_ui->directionTab;
    m_directionTabTitle = m_ui->editTabs->tabText(0);
    m_cells->addButton(m_ui->syncBothWaysCell, 0);
    m_cells->addButton(m_ui->walletOverwritesCell, 1);
    m_cells->addButton(m_ui->locationOverwritesCell, 2);
    m_cells->addButton(m_ui->noSyncCell, 3);
    connect(m_ui->editTabs, &QTabWidget::currentChanged, this, &EditSyncLocationSheet::tabChanged);
    connect(m_ui->chooseButton, &QPushButton::clicked, this, [this] {
        if (chooseClicked)
            chooseClicked();
    });
    connect(m_ui->editOkButton, &QPushButton::clicked, this, [this] {
        if (okClicked)
            okClicked();
    });
    connect(m_ui->editCancelButton, &QPushButton::clicked, this, &QDialog::reject);
}

EditSyncLocationSheet::~EditSyncLocationSheet() = default;

void EditSyncLocationSheet::prepare(const QPixmap& picture, const QStringList& directionTexts, int direction,
                                    bool withWallet, bool showPath, const QString& name, const QString& path)
{
    for (QLabel* icon : {m_ui->locationIcon1, m_ui->locationIcon2, m_ui->locationIcon3, m_ui->locationIcon4})
        icon->setPixmap(picture);
    // Hidden on the location tab, the second picture of each tab would only repeat the first.
    m_ui->locationIcon2->hide();
    m_ui->locationIcon4->hide();
    for (QWidget* control :
         {static_cast<QWidget*>(m_ui->chooseButton), static_cast<QWidget*>(m_ui->locationPathField),
          static_cast<QWidget*>(m_ui->locationPathLabel), static_cast<QWidget*>(m_ui->locationExampleText)})
        control->setVisible(showPath);
    // Choosing the tab here is the sheet's own change: it is never checked.
    m_reverting = true;
    if (!withWallet) {
        const int index = m_ui->editTabs->indexOf(m_directionTab);
        if (index >= 0)
            m_ui->editTabs->removeTab(index);
        m_ui->editTabs->setCurrentWidget(m_ui->locationTab);
    } else {
        m_ui->editTabs->setCurrentWidget(m_directionTab);
    }
    m_reverting = false;
    m_lastTab = m_ui->editTabs->currentWidget();
    QAbstractButton* cells[] = {m_ui->syncBothWaysCell, m_ui->walletOverwritesCell, m_ui->locationOverwritesCell};
    for (int i = 0; i < 3 && i < directionTexts.size(); ++i)
        cells[i]->setText(directionTexts[i]);
    if (QAbstractButton* cell = m_cells->button(direction >= 0 && direction <= 3 ? direction : 3))
        cell->setChecked(true);
    m_ui->locationNameField->setText(name);
    m_ui->locationPathField->setText(path);
}

void EditSyncLocationSheet::restoreDirectionTab()
{
    if (m_ui->editTabs->indexOf(m_directionTab) < 0) {
        m_reverting = true;
        m_ui->editTabs->insertTab(0, m_directionTab, m_directionTabTitle);
        m_reverting = false;
    }
}

int EditSyncLocationSheet::direction() const { return m_cells->checkedId() < 0 ? 3 : m_cells->checkedId(); }

bool EditSyncLocationSheet::hasDirectionTab() const { return m_ui->editTabs->indexOf(m_directionTab) >= 0; }

bool EditSyncLocationSheet::isPathVisible() const { return !m_ui->locationPathField->isHidden(); }

QString EditSyncLocationSheet::name() const { return m_ui->locationNameField->text(); }

QString EditSyncLocationSheet::path() const { return m_ui->locationPathField->text(); }

QLineEdit& EditSyncLocationSheet::nameField() { return *m_ui->locationNameField; }

QLineEdit& EditSyncLocationSheet::pathField() { return *m_ui->locationPathField; }

void EditSyncLocationSheet::showLocationTab()
{
    m_reverting = true;
    m_ui->editTabs->setCurrentWidget(m_ui->locationTab);
    m_reverting = false;
    m_lastTab = m_ui->locationTab;
}

void EditSyncLocationSheet::tabChanged(int index)
{
    if (m_reverting)
        return;
    QWidget* arriving = m_ui->editTabs->widget(index);
    if (m_lastTab == m_ui->locationTab && arriving != m_ui->locationTab && locationTabCanClose &&
        !locationTabCanClose()) {
        showLocationTab();
        return;
    }
    m_lastTab = arriving;
    if (arriving == m_ui->locationTab)
        m_ui->locationNameField->setFocus();
}
