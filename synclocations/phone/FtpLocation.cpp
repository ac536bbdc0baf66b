#include "synclocations/phone/FtpLocation.h"

#include "base/QtStrings.h"
#include "base/qt/KeyringAdvice.h"
#include "synclocations/phone/FtpWalletView.h"

#include <QCoreApplication>

namespace {

// The folder's kept password, why there is none when the passwords could not give it, and the
// keeper of a password the user types at a refused log-in, all under the folder's account.
Sync::FtpFolderLogin folderLogin(const Sync::FtpPasswords& passwords, const std::wstring& address)
{
    Sync::FtpFolderLogin login;
    const QString account = Sync::ftpPasswordAccountOfWallet(address);
    login.folder = account.toStdWString();
    // The address of a set-up that an older version stored, or of one not stored yet, may still
    // hold its password.
    if (passwords.find && Sync::splitFtpPassword(QString::fromStdWString(address)).password.isNull()) {
        QString why;
        QString kept = passwords.find(account, &why);
        login.keptPassword = kept.toStdWString();
        wipeString(kept);
        if (!why.isEmpty()) {
            const QString what =
                QCoreApplication::translate("FtpLocation", "the password of the FTP folder %1").arg(account);
            login.unreadable =
                KeyringAdvice::notReadableForSync(
                    what, ErrorObject(QStringLiteral("Keyring"), 0, {{ErrorObject::localizedDescriptionKey, why}}))
                    .toStdWString();
        }
    }
    if (passwords.keep)
        login.keep = [keep = passwords.keep, account](const std::wstring& password, std::wstring& why) {
            QString typed = QString::fromStdWString(password);
            QString refusal;
            const bool kept = keep(account, typed, &refusal);
            wipeString(typed);
            why = refusal.toStdWString();
            return kept;
        };
    if (passwords.keepUntilQuit)
        login.keepUntilQuit = [keepUntilQuit = passwords.keepUntilQuit, account](const std::wstring& password) {
            QString typed = QString::fromStdWString(password);
            keepUntilQuit(account, typed);
            wipeString(typed);
        };
    return login;
}

} // namespace

Sync::FtpViews ftpFolderViews(Sync::FtpPasswords passwords)
{
    Sync::FtpViews views;
    views.createWalletView = [passwords](const std::wstring& address, const std::wstring& locationName) {
        return std::unique_ptr<Sync::WalletView>(std::make_unique<Sync::FtpWalletView>(
            address.c_str(), locationName.c_str(), folderLogin(passwords, address)));
    };
    views.releaseAllConnections = &Sync::FtpWalletView::releaseAllConnections;
    views.passwords = std::move(passwords);
    return views;
}
