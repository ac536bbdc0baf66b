/*
 * Runs the sync options sheet modally and moves five preferences between storage and its widgets.
 * The widgets are built on the first showing and kept; each showing reloads them from the
 * preferences before the modal run. Only OK writes them back, so whatever was edited or reset is
 * dropped when the sheet ends any other way.
 */
#include "syncui/wizards/SyncOptionsController.h"

#include "appkit/AppSeams.h"
#include "appkit/UserPreferences.h"
#include "ui_SyncOptions.h"

#include <QButtonGroup>
#include <QDialog>

namespace {

// The three cells' values, as the preference stores them.
constexpr int kConfirmAlways = 1;
constexpr int kConfirmNever = 0;
constexpr int kConfirmMultipleFiles = 2;
// The reverse of QDialog's own codes, where 0 is Rejected and 1 is Accepted, so the two sets must
// not be mixed.
constexpr int kOkCode = 0;
constexpr int kCancelCode = 1;

// Escape and the close button end the sheet as Cancel does.
class SyncOptionsSheet : public QDialog {
public:
    using QDialog::QDialog;
    // QDialog's own reject() would end with 0, which here means OK.
    void reject() override { done(kCancelCode); }
};

} // namespace

SyncOptionsController::SyncOptionsController(QObject* parent) : QObject(parent) {}

SyncOptionsController::~SyncOptionsController() { delete m_window; }

int SyncOptionsController::showSyncOptionsWindow(QWidget* parent)
{
    // Built once: a second pass would connect the buttons again. Later calls only refresh the
    // values.
    if (!m_window) {
        m_window = new SyncOptionsSheet(parent);
        m_ui = std::make_unique<Ui::SyncOptions>();
        m_ui->setupUi(m_window);
        m_window->setWindowModality(Qt::WindowModal);
        m_confirmMatrix = new QButtonGroup(m_window);
        m_confirmMatrix->addButton(m_ui->confirmAlwaysButtonCell, kConfirmAlways);
        m_confirmMatrix->addButton(m_ui->confirmNeverButtonCell, kConfirmNever);
        m_confirmMatrix->addButton(m_ui->confirmMultipleFilesButtonCell, kConfirmMultipleFiles);
        // Saved before done(), so the preferences are already in place when the modal run returns
        // to the caller.
        connect(m_ui->okButton, &QPushButton::clicked, this, [this] {
            saveSyncOptions();
            m_window->done(kOkCode);
        });
        connect(m_ui->cancelButton, &QPushButton::clicked, this, [this] { m_window->done(kCancelCode); });
        connect(m_ui->resetButton, &QPushButton::clicked, this, &SyncOptionsController::pressedResetButton);
    }
    // Done on each showing, since the kept widgets may still hold edits from a cancelled one.
    initializeSyncOptions();
    // The modal runner counts only the dialog's accepted state; the return code is its result.
    m_window->setResult(kCancelCode);
    AppSeams::modalRunner().runModal(*m_window);
    return m_window->result();
}

void SyncOptionsController::initializeSyncOptions()
{
    m_ui->cloudSyncOnStartCheckbox->setChecked(UserPreferences::cloudSyncOnStart());
    m_ui->cloudSyncOnCloseCheckbox->setChecked(UserPreferences::cloudSyncOnClose());
    m_ui->otherSyncOnStartCheckbox->setChecked(UserPreferences::syncOnStart());
    m_ui->otherSyncOnCloseCheckbox->setChecked(UserPreferences::syncOnClose());
    const int confirm = UserPreferences::syncConfirm();
    // A stored value other than 1 or 0 selects the third cell: a 7, say, gives 2. This also keeps
    // button() from being asked for an id it lacks, for which it returns null.
    m_confirmMatrix->button(confirm == kConfirmAlways || confirm == kConfirmNever ? confirm : kConfirmMultipleFiles)
        ->setChecked(true);
}

void SyncOptionsController::pressedResetButton()
{
    m_ui->cloudSyncOnStartCheckbox->setChecked(UserPreferences::defaultCloudSyncOnStart());
    m_ui->cloudSyncOnCloseCheckbox->setChecked(UserPreferences::defaultCloudSyncOnClose());
    m_ui->otherSyncOnStartCheckbox->setChecked(UserPreferences::defaultSyncOnStart());
    m_ui->otherSyncOnCloseCheckbox->setChecked(UserPreferences::defaultSyncOnClose());
    // Relies on the default being one of the three ids registered with the group, as there is no
    // fallback here.
    m_confirmMatrix->button(UserPreferences::defaultSyncConfirm())->setChecked(true);
}

void SyncOptionsController::saveSyncOptions()
{
    UserPreferences::setCloudSyncOnStart(m_ui->cloudSyncOnStartCheckbox->isChecked());
    UserPreferences::setCloudSyncOnClose(m_ui->cloudSyncOnCloseCheckbox->isChecked());
    UserPreferences::setSyncOnStart(m_ui->otherSyncOnStartCheckbox->isChecked());
    UserPreferences::setSyncOnClose(m_ui->otherSyncOnCloseCheckbox->isChecked());
    // No cell chosen leaves the preference as it was.
    if (const int confirm = m_confirmMatrix->checkedId(); confirm >= 0)
        UserPreferences::setSyncConfirm(confirm);
}
