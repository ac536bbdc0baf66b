/*
 * Runs one sheet that edits a sync location's direction, name and, for plain folders, path. `edit`
 * fills the controls through `prepare`, keeps the link and the checks only while the modal loop
 * runs, then puts back a direction tab it had removed. User tab changes and OK both pass through
 * `fieldsPass`, while the sheet's own tab changes set `m_reverting` so that `tabChanged` ignores
 * them. Nothing is written to the link here: the caller reads the accessors after `edit` returns
 * true.
 */
#include "syncui/manager/EditSyncLocationSheet.h"

#include "appkit/AppSeams.h"
#include "sync/locations/Target.h"
#include "syncui/manager/FolderChoice.h"
#include "syncui/manager/SyncDirectionTexts.h"
#include "syncui/manager/SyncLocationChanges.h"
#include "syncui/manager/SyncLocationIcons.h"
#include "ui_EditSyncLocation.h"

#include <QButtonGroup>

EditSyncLocationSheet::EditSyncLocationSheet(QWidget* parent)
    : QDialog(parent), m_ui(std::make_unique<Ui::EditSyncLocation>()), m_cells(new QButtonGroup(this))
{
    m_ui->setupUi(this);
    setObjectName("editSyncLocationSheet");
    setWindowModality(Qt::WindowModal);
    // The page and its title are remembered because `prepare` may take the tab out, after which
    // the tab widget can no longer supply them.
    m_directionTab = m_ui->directionTab;
    m_directionTabTitle = m_ui->editTabs->tabText(0);
    // The ids are the direction values themselves, matching `link.direction` and the numbers given
    // to `syncDirectionString`, so neither may be renumbered alone.
    m_cells->addButton(m_ui->syncBothWaysCell, 0);
    m_cells->addButton(m_ui->walletOverwritesCell, 1);
    m_cells->addButton(m_ui->locationOverwritesCell, 2);
    m_cells->addButton(m_ui->noSyncCell, 3);
    connect(m_ui->editTabs, &QTabWidget::currentChanged, this, &EditSyncLocationSheet::tabChanged);
    connect(m_ui->chooseButton, &QPushButton::clicked, this, [this] { chooseFolderIntoField(pathField(), this); });
    connect(m_ui->editOkButton, &QPushButton::clicked, this, &EditSyncLocationSheet::pressedOk);
    connect(m_ui->editCancelButton, &QPushButton::clicked, this, &QDialog::reject);
}

EditSyncLocationSheet::~EditSyncLocationSheet() = default;

bool EditSyncLocationSheet::edit(const WalletTargetLink& link, syncui::SyncLocationChanges& changes, bool withWallet)
{
    const Target& target = *link.target;
    // The user names every location and chooses a folder's path; the others' places come from
    // their service or device.
    const bool isFolder = target.isPlainFolder();
    const QString name = target.userFriendlyName();
    prepare(syncLocationIcon(target, 32),
            {syncDirectionString(0, name), syncDirectionString(1, name), syncDirectionString(2, name)}, link.direction,
            withWallet, isFolder, target.name(), isFolder ? target.location() : QString());
    // Set only after `prepare`, and cleared once the loop ends, since both point to objects the
    // caller owns.
    m_link = &link;
    m_changes = &changes;
    const bool accepted = AppSeams::modalRunner().runModal(*this);
    m_link = nullptr;
    m_changes = nullptr;
    // Done after Cancel as well as OK: the next `edit` with a wallet selects this tab and needs it
    // to be present.
    restoreDirectionTab();
    return accepted;
}

void EditSyncLocationSheet::pressedOk()
{
    // The fields are checked before authorization, so a bad name or path is dealt with first. Any
    // failure returns without `accept()`, and the sheet stays open with the input kept.
    if (!m_link || !fieldsPass())
        return;
    if (!m_changes->checkAuthorizationBeforeTurningOn(*m_link, direction(), this))
        return;
    accept();
}

bool EditSyncLocationSheet::fieldsPass()
{
    if (!m_link)
        return true;
    // The path comes first and a failure returns at once, so the user faces one problem at a time.
    // The tab must be switched before focusing, because the field may be on the page that is not
    // showing.
    if (isPathVisible() && !m_changes->validateLocationPath(path(), this)) {
        showLocationTab();
        pathField().setFocus();
        return false;
    }
    // An empty name skips the check and passes. The edited target is handed over along with the
    // name.
    const QString typed = name();
    if (!typed.isEmpty() && !m_changes->validateLocationName(typed, m_link->target.get(), this)) {
        showLocationTab();
        nameField().setFocus();
        return false;
    }
    return true;
}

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
        // `removeTab` does not delete the page, so `m_directionTab` stays valid for
        // `restoreDirectionTab`.
        if (index >= 0)
            m_ui->editTabs->removeTab(index);
        m_ui->editTabs->setCurrentWidget(m_ui->locationTab);
    } else {
        m_ui->editTabs->setCurrentWidget(m_directionTab);
    }
    m_reverting = false;
    // `tabChanged` returned early during the switch above, so the last tab has to be recorded by
    // hand.
    m_lastTab = m_ui->editTabs->currentWidget();
    QAbstractButton* cells[] = {m_ui->syncBothWaysCell, m_ui->walletOverwritesCell, m_ui->locationOverwritesCell};
    // Only cells 0 to 2 take a text naming the location; the fourth keeps the one from the form.
    for (int i = 0; i < 3 && i < directionTexts.size(); ++i)
        cells[i]->setText(directionTexts[i]);
    // A direction outside 0 to 3 selects the no-sync cell: 7 or -1 both become 3.
    if (QAbstractButton* cell = m_cells->button(direction >= 0 && direction <= 3 ? direction : 3))
        cell->setChecked(true);
    m_ui->locationNameField->setText(name);
    m_ui->locationPathField->setText(path);
}

void EditSyncLocationSheet::restoreDirectionTab()
{
    if (m_ui->editTabs->indexOf(m_directionTab) < 0) {
        // Inserting a tab can change the current index and emit `currentChanged`, which must not
        // start the field checks.
        m_reverting = true;
        m_ui->editTabs->insertTab(0, m_directionTab, m_directionTabTitle);
        m_reverting = false;
    }
}

// `checkedId()` is -1 when no cell is checked; that reads as 3, no sync.
int EditSyncLocationSheet::direction() const { return m_cells->checkedId() < 0 ? 3 : m_cells->checkedId(); }

bool EditSyncLocationSheet::hasDirectionTab() const { return m_ui->editTabs->indexOf(m_directionTab) >= 0; }

// `isHidden` reports only an explicit hide. `isVisible` would also be false while the direction
// tab is in front, and OK pressed there would skip the path check.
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
    // The widget has already switched when this signal arrives, so a failed check goes back
    // instead of preventing the move. For example, leaving the location tab with a rejected name
    // returns to it, and `m_lastTab` stays the location tab, so the next attempt is checked again.
    if (m_lastTab == m_ui->locationTab && arriving != m_ui->locationTab && !fieldsPass()) {
        showLocationTab();
        return;
    }
    m_lastTab = arriving;
    if (arriving == m_ui->locationTab)
        m_ui->locationNameField->setFocus();
}
