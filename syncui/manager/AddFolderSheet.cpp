/*
 * Lets the user type a folder path or "ftp:" address and turns it into a saved sync location. The
 * dialog only collects and checks the text; addFolderLocation does the rest once it was accepted.
 * It first moves a typed password into the password keeper, then bookmarks a local folder, builds
 * the target and lists its wallets. That list decides between saving at once and asking which
 * wallet to use. The password step must come before the target is built, because the target is
 * given the address it returns.
 */
#include "syncui/manager/AddFolderSheet.h"

#include "appkit/AppSeams.h"
#include "appkit/BookmarkController.h"
#include "base/QtStrings.h"
#include "base/qt/ErrorObject.h"
#include "base/qt/KeyringAdvice.h"
#include "sync/locations/FolderTarget.h"
#include "sync/locations/SyncLocationKinds.h"
#include "sync/setup/SyncSetup.h"
#include "syncui/manager/FolderChoice.h"
#include "syncui/manager/FolderSyncSetupController.h"
#include "syncui/manager/LocationAdding.h"
#include "syncui/manager/SheetAlert.h"
#include "syncui/manager/SyncLocationChanges.h"
#include "syncui/manager/SyncLocationIcons.h"
#include "ui_AddFolderSheet.h"

#include <QCoreApplication>
#include <QDir>
#include <QUrl>

#include <optional>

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

// The sheet is reused, so text from an earlier run is cleared first. `changes` is borrowed for the
// modal run alone: the pointer is null again before this returns, and pressedOk does nothing while
// it is null.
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
    // The path is checked before the name, and the first check that fails puts the focus in its
    // field and leaves the sheet open.
    if (!m_changes->validateLocationPath(path(), this)) {
        m_ui->folderPathField->setFocus();
        return;
    }
    // An empty name is accepted without a check; the target is then made with an empty name.
    if (!name().isEmpty() && !m_changes->validateLocationName(name(), nullptr, this)) {
        m_ui->folderNameField->setFocus();
        return;
    }
    accept();
}

namespace syncui {

namespace {

QString managerText(const char* text) { return QCoreApplication::translate("syncui::SyncManagerController", text); }

// The password of a typed "ftp:" address goes to the kept passwords at once and the target holds
// the address without it, as the set-up stores it: a folder already set up is found again by its
// address, and takes the password typed. A password that cannot be kept is refused, with why: it
// is never stored in clear, and a folder without it could not log in.
std::optional<QString> addressWithoutKeptPassword(const QString& typed, const Sync::FtpPasswords& passwords,
                                                  QString& refusal)
{
    Sync::FtpAddressPassword split = Sync::splitFtpPassword(typed);
    // A null password means the address carried none: the typed text is returned unchanged and the
    // keeper is not called.
    if (split.password.isNull())
        return typed;
    QString why;
    // `keep` may be unset, which counts as not kept. The account is made from the address without
    // the password, so the same address leads to the same account whatever password was typed.
    const bool kept = passwords.keep && passwords.keep(Sync::ftpPasswordAccount(split.address), split.password, &why);
    // Wiped before the result is looked at, so both the kept and the refused case pass through it.
    wipeString(split.password);
    if (kept)
        return split.address;
    // The keeper may leave no reason, as when `keep` is unset; the alert then gets this text
    // instead of an empty one.
    refusal = why.isEmpty() ? QStringLiteral("no keyring") : why;
    return std::nullopt;
}

} // namespace

void addFolderLocation(LocationAdding& manager)
{
    QWidget& window = manager.parentWindow();
    // The sheet is a child of the window, which owns it, so a later call finds the same one here.
    auto* sheet = window.findChild<AddFolderSheet*>();
    if (!sheet)
        sheet = new AddFolderSheet(&window);
    if (!sheet->run(manager.changes()))
        return;

    const Sync::FtpPasswords& passwords = manager.locationKinds().ftpViews.passwords;
    QString refusal;
    const std::optional<QString> kept = addressWithoutKeptPassword(sheet->path(), passwords, refusal);
    if (!kept) {
        showAlert(&window, KeyringAdvice::cannotKeepMessage(managerText("the password of the FTP folder")),
                  KeyringAdvice::cannotKeepAdvice(
                      ErrorObject(QStringLiteral("Keyring"), 0, {{ErrorObject::localizedDescriptionKey, refusal}})),
                  managerText("OK"));
        // Nothing has been bookmarked or saved at this point, so a refused password leaves the
        // set-up as it was.
        return;
    }
    const QString& path = *kept;
    // A server address ("ftp:") is no local folder: it has no bookmark.
    if (QDir::isAbsolutePath(path))
        BookmarkController().getBookmarkForUrl(QUrl::fromLocalFile(path), BookmarkController::Folder);
    auto target = std::make_shared<FolderTarget>(path, sheet->name(), passwords);
    const QString& walletPath = manager.walletPath();
    const QStringList wallets = target->fileList();
    // With the wallet "/docs/Home.wlt", a folder holding just "home.wlt" gives true, as case is
    // ignored, and there is nothing to choose. A second wallet in the folder, or no current
    // wallet, gives false and leads to the choice below.
    const bool onlyThisWallet = wallets.size() == 1 && !walletPath.isEmpty() &&
                                wallets.first().compare(lastPathComponent(walletPath), Qt::CaseInsensitive) == 0;
    if (wallets.isEmpty() || onlyThisWallet) {
        manager.saveFolderTarget(target, walletPath);
        return;
    }
    FolderSyncSetupController::beginSheetWithParent(&window, manager.syncSetup(), target, walletPath,
                                                    [&manager, target](const QString& chosen) {
                                                        // A null path means no wallet was chosen, and the
                                                        // folder is not saved.
                                                        if (!chosen.isNull())
                                                            manager.saveFolderTarget(target, chosen);
                                                    });
}

} // namespace syncui
