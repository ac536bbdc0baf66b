/*
 * Offers the file-format versions in a list and stores the chosen one as soon as its row becomes
 * current. Rows and versions are converted by a pair of static functions in which version 0 stands
 * for the default row. Opening the dialog turns the stored version into a row; a row change turns
 * back into a version, which goes both to the preferences and to the wallet code.
 */
#include "app/WalletFormatController.h"

#include "appkit/UserPreferences.h"
#include "walletmodel/WalletDatabaseFile.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

WalletFormatController::WalletFormatController(QWidget* parent) : QDialog(parent)
{
    setObjectName("walletFormatWindow");
    setWindowTitle(tr("Wallet Format"));
    auto* layout = new QVBoxLayout(this);
    auto* text = new QLabel(tr("The file format of wallets created from now on:"), this);
    layout->addWidget(text);
    m_table = new QListWidget(this);
    m_table->setObjectName("formatTable");
    m_table->addItem(tr("Default (Version %1)").arg(WalletDatabaseFile::defaultDatabaseVersion()));
    for (int version = WalletDatabaseFile::minSupportedDatabaseVersion();
         version <= WalletDatabaseFile::maxSupportedDatabaseVersion(); ++version)
        m_table->addItem(tr("Version %1").arg(version));
    layout->addWidget(m_table);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    buttons->button(QDialogButtonBox::Close)->setObjectName("closeButton");
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::close);
    // The stored row is set before the signal is connected, so opening the dialog does not count
    // as a choice and writes nothing.
    m_table->setCurrentRow(versionToRow(UserPreferences::defaultWalletVersion()));
    connect(m_table, &QListWidget::currentRowChanged, this, &WalletFormatController::selectRow);
}

int WalletFormatController::countOfVersions()
{
    return WalletDatabaseFile::maxSupportedDatabaseVersion() - WalletDatabaseFile::minSupportedDatabaseVersion() + 1;
}

// With versions 3 to 5 supported, version 4 gives 4 - 3 = 1 and so row 2, as row 0 is the default.
// Versions outside the range fall back to row 0.
int WalletFormatController::versionToRow(int version)
{
    if (version == 0)
        return 0;
    const int row = version - WalletDatabaseFile::minSupportedDatabaseVersion();
    if (row < -1 || row >= countOfVersions())
        return 0;
    return row + 1;
}

// The inverse of versionToRow(): with a lowest version of 3, row 2 gives 3 + 2 - 1 = 4. The -1 of
// a list without a current row also gives 0.
int WalletFormatController::rowToVersion(int row)
{
    if (row < 1)
        return 0;
    const int version = WalletDatabaseFile::minSupportedDatabaseVersion() + row - 1;
    return version <= WalletDatabaseFile::maxSupportedDatabaseVersion() ? version : 0;
}

void WalletFormatController::selectRow(int row)
{
    // Setting the row emits currentRowChanged, which enters this method again and does the
    // storing. The outer call then finds the version already stored and returns.
    if (m_table->currentRow() != row)
        m_table->setCurrentRow(row);
    const int version = rowToVersion(row);
    if (version == UserPreferences::defaultWalletVersion())
        return;
    UserPreferences::setDefaultWalletVersion(version);
    // The preference keeps 0 for the default, but new wallets need a real version number, so 0 is
    // replaced here.
    WalletDatabaseFile::setCurrentDatabaseVersion(version ? version : WalletDatabaseFile::defaultDatabaseVersion());
}
