/*
 * Builds a two-tab preferences dialog whose check boxes and backup count write each change to
 * UserPreferences at once, so Done only closes the window. The constructor loads the stored
 * values; showing the same window again does not reread them. showWindow() decides from the Alt
 * key whether the wallet format button is visible, and a later Alt press can still reveal it. That
 * button opens a second window, made on first use and then reused.
 */
#include "app/PreferenceController.h"

#include "app/AppController.h"
#include "app/WalletFormatController.h"
#include "appkit/FolderUtilities.h"
#include "appkit/UserPreferences.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

// One query shared by every instance of the window, since it lives outside the class; while it is
// empty, Qt is asked.
PreferenceController::ModifierQuery modifierQuery;

// A box that shows the preference and writes every change to it.
QCheckBox* boundBox(QWidget* parent, const QString& title, const QString& key)
{
    // The parent must already have a layout, or the addWidget() step below would go through a null
    // pointer. The key serves as both object name and preference name.
    auto* box = new QCheckBox(title, parent);
    box->setObjectName(key);
    // Set before the signal is connected, so loading the stored value does not write it back.
    box->setChecked(UserPreferences::boolValue(key));
    QObject::connect(box, &QCheckBox::toggled, box, [key](bool on) { UserPreferences::setValue(key, on); });
    parent->layout()->addWidget(box);
    return box;
}

} // namespace

PreferenceController::PreferenceController(QWidget* parent) : QDialog(parent)
{
    setObjectName("preferencesWindow");
    setWindowTitle(tr("Preferences"));
    auto* layout = new QVBoxLayout(this);
    m_tabs = new QTabWidget(this);
    m_tabs->setObjectName("preferenceTabs");
    // openGeneralTab() and openBackupsTab() rely on this order: General is index 0 and Backups is
    // index 1.
    m_tabs->addTab(buildGeneralTab(), tr("General"));
    m_tabs->addTab(buildBackupsTab(), tr("Backups"));
    layout->addWidget(m_tabs);
    auto* row = new QHBoxLayout;
    m_walletFormatButton = new QPushButton(tr("Wallet Format\u2026"), this);
    m_walletFormatButton->setObjectName("walletFormatButton");
    m_walletFormatButton->hide();
    row->addWidget(m_walletFormatButton);
    row->addStretch(1);
    auto* done = new QPushButton(tr("Done"), this);
    done->setObjectName("doneButton");
    done->setDefault(true);
    row->addWidget(done);
    layout->addLayout(row);
    connect(done, &QPushButton::clicked, this, &PreferenceController::pressedDoneButton);
    connect(m_walletFormatButton, &QPushButton::clicked, this, &PreferenceController::pressedWalletFormatButton);
}

PreferenceController::~PreferenceController() = default;

QWidget* PreferenceController::buildGeneralTab()
{
    auto* general = new QWidget;
    general->setObjectName("generalTab");
    new QVBoxLayout(general);
    boundBox(general, tr("Show the launch window when no wallet is open"), "EnableLaunchWindow");
    boundBox(general, tr("Clear the clipboard when a wallet closes"), "EnableClearPasteboardOnClose");
    boundBox(general, tr("Open log-in links without filling them in (no Fillgate)"), "DisableFillgate");
    boundBox(general, tr("Call phone numbers with Skype"), "UseSkypeForPhoneLinks");
    boundBox(general, tr("Use the classic icons"), "UseClassicIcons");
    boundBox(general, tr("Do not send crash reports"), "DisableCrashReporting");
    // layout() returns the base QLayout, which has no addStretch(); the cast holds because a
    // QVBoxLayout was installed above.
    static_cast<QVBoxLayout*>(general->layout())->addStretch(1);
    return general;
}

QWidget* PreferenceController::buildBackupsTab()
{
    auto* backups = new QWidget;
    backups->setObjectName("backupsTab");
    auto* layout = new QVBoxLayout(backups);
    boundBox(backups, tr("Do not make automatic backups"), "DisableAutomaticBackup");
    auto* form = new QFormLayout;
    auto* count = new QSpinBox(backups);
    count->setObjectName("MaxAutomaticBackups");
    // The range must come before the value: a new spin box stops at 99, so a stored 500 would be
    // cut to 99. A stored value outside 1 to 999 shows as the nearest limit and is not written
    // back, as the signal is connected afterwards.
    count->setRange(1, 999);
    count->setValue(UserPreferences::maxAutomaticBackups());
    connect(count, &QSpinBox::valueChanged, this, [](int value) { UserPreferences::setMaxAutomaticBackups(value); });
    form->addRow(tr("Backups kept of each wallet:"), count);
    layout->addLayout(form);
    layout->addWidget(new QLabel(tr("Backups are kept in:"), backups));
    // Showing the path must not make the folder.
    m_backupPath = new QLabel(FolderUtilities::AutomaticBackupFolder(false), backups);
    m_backupPath->setObjectName("backupPathLabel");
    m_backupPath->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_backupPath->setWordWrap(true);
    layout->addWidget(m_backupPath);
    auto* show = new QPushButton(tr("Show Backups Folder"), backups);
    show->setObjectName("showBackupsFolderButton");
    layout->addWidget(show, 0, Qt::AlignLeft);
    layout->addStretch(1);
    connect(show, &QPushButton::clicked, this, &PreferenceController::openBackupFolder);
    return backups;
}

void PreferenceController::setModifierQuery(ModifierQuery query) { modifierQuery = std::move(query); }

void PreferenceController::showWindow()
{
    const Qt::KeyboardModifiers held = modifierQuery ? modifierQuery() : QGuiApplication::queryKeyboardModifiers();
    // Decided afresh at each call, so a button revealed last time disappears again unless Alt is
    // held now. Alt together with other modifiers counts too.
    m_walletFormatButton->setVisible(held & Qt::AltModifier);
    show();
    raise();
    activateWindow();
}

void PreferenceController::keyPressEvent(QKeyEvent* event)
{
    // Desktops that take Alt+click for moving windows, or close a menu on Alt, leave no moment to
    // hold Alt as the window opens: pressing it in the open window shows the button too.
    if (event->key() == Qt::Key_Alt)
        m_walletFormatButton->show();
    // The base class still has to see the key, or Escape and Enter would lose their usual effect
    // in the dialog.
    QDialog::keyPressEvent(event);
}

void PreferenceController::openGeneralTab() { m_tabs->setCurrentIndex(0); }
void PreferenceController::openBackupsTab() { m_tabs->setCurrentIndex(1); }
void PreferenceController::pressedDoneButton() { close(); }

void PreferenceController::pressedWalletFormatButton()
{
    // Made at the first press and kept; as its parent, this dialog deletes it.
    if (!m_walletFormatController)
        m_walletFormatController = new WalletFormatController(this);
    m_walletFormatController->show();
    m_walletFormatController->raise();
}

void PreferenceController::openBackupFolder()
{
    if (AppController* app = AppController::shared())
        app->openBackupsFolder();
}
