/*
 * Names the unpacked wallet file and moves it to its chosen place.
 */
#include "syncui/wizards/CloudWalletExtraction.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>

QString extractionPathFor(const QString& downloadedPath)
{
    const QFileInfo info(downloadedPath);
    // Only the last extension is replaced: "/tmp/a.b.zip" becomes "/tmp/a.b.wlt". A bare "a.zip"
    // becomes "a.wlt", without the "./" that path() would put before it.
    return (downloadedPath.contains(u'/') ? info.path() + u'/' : QString()) + info.completeBaseName() +
           QStringLiteral(".wlt");
}

std::optional<ErrorObject> moveExtractedWallet(const QString& extractedPath, const QString& walletPath)
{
    QFile file(extractedPath);
    // QFile's rename does not overwrite, so a file already at walletPath makes the move fail and
    // stays as it was.
    if (file.rename(walletPath))
        return std::nullopt;
    const ErrorObject moveError(
        QStringLiteral("NSCocoaErrorDomain"), 512,
        {{ErrorObject::localizedDescriptionKey,
          QCoreApplication::translate("CloudServiceSyncSetup", "The wallet could not be moved to %1: %2")
              .arg(walletPath, file.errorString())}});
    QFile::remove(extractedPath);
    return moveError;
}
