#pragma once
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <optional>

// The dated copies of a wallet kept in the backup folder when it closes: "<name>-<yyyymmdd>T
// <hhmmss>.<ext>" (the older form "<name> Backup.wlt" counts too), the newest skipped when
// nothing changed, the oldest pruned to "MaxAutomaticBackups".
namespace AutomaticBackup {

// Why a backup could not be made: the alert's message and informative text.
struct Failure {
    QString message;
    QString information;
};

// Makes one backup of the wallet file; every failure is told in an alert.
void doAutomaticBackup(const QString& walletPath);
// The same, the failure given back for the caller to tell.
std::optional<Failure> makeAutomaticBackup(const QString& walletPath);
void tellFailure(const Failure& failure);
// The backup's file name for a wallet file name at that local time.
QString autoBackupNameForWallet(const QString& walletFileName, const QDateTime& localTime);
// Paths of the wallet's backups in the folder, oldest first; none when the folder cannot be read.
std::optional<QStringList> autoBackupListFromFolder(const QString& folder, const QString& walletFileName);

} // namespace AutomaticBackup
