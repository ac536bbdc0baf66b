/*
 * Keeps dated copies of a wallet in the backup folder and limits their number.
 * makeAutomaticBackup() lists the existing copies, stops if the newest equals the wallet, and
 * otherwise copies it and deletes the oldest beyond the limit. Names carry all the bookkeeping:
 * the function that makes them and the one that finds them must agree on base, stamp width and
 * extension. Failures are returned as values, and doAutomaticBackup() is the variant that also
 * shows them.
 */
#include "app/AutomaticBackup.h"

#include "appkit/Alert.h"
#include "appkit/AppSeams.h"
#include "appkit/FileCopy.h"
#include "appkit/FolderUtilities.h"
#include "appkit/UserPreferences.h"
#include "base/FittedFileName.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include <algorithm>

namespace {

// Eight digits of date, the "T" and six of time: 8 + 1 + 6 = 15. It must match the format in
// autoBackupNameForWallet(), because backups are recognised by their length.
constexpr int kStampLength = 15; // "19991231T115959"

QString tr(const char* text) { return QCoreApplication::translate("AutomaticBackup", text); }

AutomaticBackup::Failure backupFailed(const QString& walletPath, const QString& why)
{
    return {tr("The file '%1' could not be backed up.").arg(walletPath), why};
}

QString baseName(const QString& fileName)
{
    // The suffix is what follows the last dot: "a.b.wlt" gives "a.b" here and ".wlt" from
    // extensionPart(). The two parts put together give back the whole name, even for one ending in
    // a dot.
    const QString suffix = QFileInfo(fileName).suffix();
    return suffix.isEmpty() ? fileName : fileName.left(fileName.size() - suffix.size() - 1);
}

QString extensionPart(const QString& fileName)
{
    const QString suffix = QFileInfo(fileName).suffix();
    return suffix.isEmpty() ? QString() : "." + suffix;
}

// What every backup of the wallet begins with: its name without extension, shortened when a
// stamped name would not fit, the same for every stamp.
QString backupBase(const QString& walletFileName)
{
    return fittedFileNameBase(baseName(walletFileName),
                              "-" + QString(kStampLength, '0') + extensionPart(walletFileName));
}

} // namespace

namespace AutomaticBackup {

QString autoBackupNameForWallet(const QString& walletFileName, const QDateTime& localTime)
{
    const QDate date = localTime.date();
    const QTime time = localTime.time();
    // "Home.wlt" saved on 31 December 1999 at 11:59:59 becomes "Home-19991231T115959.wlt".
    const QString stamp = QString::asprintf("%4d%02d%02dT%02d%02d%02d", date.year(), date.month(), date.day(),
                                            time.hour(), time.minute(), time.second());
    return backupBase(walletFileName) + "-" + stamp + extensionPart(walletFileName);
}

std::optional<QStringList> autoBackupListFromFolder(const QString& folder, const QString& walletFileName)
{
    const QDir dir(folder);
    // No value means the folder could not be read, which differs from an empty list: the caller
    // then deletes nothing.
    if (!dir.exists() || !dir.isReadable())
        return std::nullopt;
    const QString base = backupBase(walletFileName);
    const QString suffix = QFileInfo(walletFileName).suffix();
    const QString olderForm = fittedFileName(baseName(walletFileName), " Backup.wlt");
    QStringList names;
    for (const QFileInfo& entry : dir.entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System)) {
        if (entry.isDir())
            continue;
        const QString name = entry.fileName();
        // Such a file counts as a backup too. "Home Backup.wlt" sorts before "Home-1999...", as a
        // space comes before a hyphen, so it is treated as the oldest.
        if (name == olderForm) {
            names << name;
            continue;
        }
        const QString entrySuffix = entry.suffix();
        if (entrySuffix.isEmpty() || entrySuffix != suffix)
            continue;
        const QString entryBase = baseName(name);
        // The length keeps similar names apart. For "Home" it must be 4 + 1 + 15 = 20, so a backup
        // of "Home-2.wlt", with 22, is not taken for one of "Home.wlt".
        if (entryBase.size() == base.size() + 1 + kStampLength && entryBase.startsWith(base + "-"))
            names << name;
    }
    // Plain string order: the fixed-width stamp makes it the order of creation.
    std::sort(names.begin(), names.end(), [](const QString& a, const QString& b) { return a.compare(b) < 0; });
    QStringList paths;
    for (const QString& name : names)
        paths << dir.filePath(name);
    return paths;
}

void doAutomaticBackup(const QString& walletPath)
{
    if (const std::optional<Failure> failure = makeAutomaticBackup(walletPath))
        tellFailure(*failure);
}

void tellFailure(const Failure& failure)
{
    Alert::showAlertWithTitle(failure.message, failure.information, tr("OK"), QString());
}

std::optional<Failure> makeAutomaticBackup(const QString& walletPath)
{
    if (walletPath.isEmpty())
        return std::nullopt;
    // Said as it is: a file removed while its wallet was open is no drive gone missing.
    if (!QFileInfo::exists(walletPath))
        return backupFailed(walletPath, tr("The automatic backup failed because the file \u201c%1\u201d no longer "
                                           "exists.")
                                            .arg(QFileInfo(walletPath).fileName()));
    const QString folder = FolderUtilities::AutomaticBackupFolder(true);
    if (folder.isEmpty())
        return backupFailed(
            walletPath,
            tr("The automatic backup failed because the backup folder could not be created at %1.").arg(folder));
    const QString walletFileName = QFileInfo(walletPath).fileName();
    const std::optional<QStringList> backups = autoBackupListFromFolder(folder, walletFileName);
    // The last entry is the newest; an unchanged wallet gets no further copy, and nothing is
    // deleted.
    if (backups && !backups->isEmpty() && contentsEqualAtPath(backups->last(), walletPath))
        return std::nullopt;

    const QDateTime now = QDateTime::fromSecsSinceEpoch(AppSeams::clock().now());
    const QString destination = QDir(folder).filePath(autoBackupNameForWallet(walletFileName, now));
    QString error;
    // A backup made earlier in the same second is replaced, so the newest state is kept.
    if (!copyFileReplacing(walletPath, destination, &error))
        return backupFailed(walletPath, tr("The automatic backup failed to make a backup copy of the wallet at %1 "
                                           "due to error: %2.")
                                            .arg(destination, error));
    // The copy is already made at this point; without a list there is no telling which files are
    // older.
    if (!backups)
        return std::nullopt;
    QStringList older = *backups;
    // The list dates from before the copy and may hold the same name if a backup was made within
    // this second. It is taken out so that the new copy is neither counted twice nor deleted.
    older.removeAll(destination);
    const int kept = std::max(1, UserPreferences::maxAutomaticBackups()); // negative counts as 0
    // The 1 added is the new copy. With a limit of 5 and 7 older files, 7 + 1 - 5 = 3 go, from the
    // oldest on, and 4 remain beside the new one. A limit of 0 still keeps the new copy.
    const qsizetype excess = older.size() + 1 - kept;
    for (qsizetype i = 0; i < excess; ++i)
        QFile::remove(older.at(i));
    return std::nullopt;
}

} // namespace AutomaticBackup
