#pragma once
#include <QString>

#include <functional>
#include <string>

namespace Sync {

// Where the passwords typed in "ftp:" folder addresses are kept in place of the stored set-up (the
// program's: the keyring), each under its account: the folder's address without the password
// (ftpPasswordAccount).
struct FtpPasswords {
    // Keeps the password of the account; false, saying why, when it cannot.
    std::function<bool(const QString& account, const QString& password, QString* why)> keep;
    // The password kept for the account; null when there is none or it cannot be read, and then
    // `why` says what stood in the way (a locked or missing keyring); it stays empty for none kept.
    std::function<QString(const QString& account, QString* why)> find;
    std::function<void(const QString& account)> forget;
    // Keeps a password `keep` could not keep until the program quits: `find` answers it first from
    // then on, and `forget` drops it with the kept one.
    std::function<void(const QString& account, const QString& password)> keepUntilQuit;
};

// An address split at the password of its log-in: the address without ":password", and the
// password percent-decoded, as the log-in sends it. The password is null for an address without
// one and for any address that is not "ftp://" (the address is then the one given).
struct FtpAddressPassword {
    QString address;
    QString password;
};
FtpAddressPassword splitFtpPassword(const QString& address);
// Whether the address is an "ftp://" one (after any leading tabs, in any letter case).
bool isFtpFolderAddress(const QString& address);

// The account of a folder's password: the folder's address (given without its password) without
// leading tabs and trailing "/".
QString ftpPasswordAccount(const QString& folderAddress);
// The account of the folder of a wallet's address (folderRemotePath's: the folder, "/", the name).
QString ftpPasswordAccountOfWallet(const std::wstring& walletAddress);

} // namespace Sync
