/*
 * Converts a Kestrin Pico file into a new wallet and opens the result. The overload without
 * arguments asks for the source, the next asks for the destination and picks the conversion by
 * kind, and the two with an error argument do the work. Both conversions run inside
 * convertReplacing, which gives them a temporary path, and both end with convertInPlace on that
 * path. Their errors come back through the ErrorObject pointer, and the interactive overload shows
 * them.
 */
#include "app/KestrinPicoConverter.h"

#include "app/WalletDocumentController.h"
#include "appkit/Alert.h"
#include "appkit/FileCopy.h"
#include "appkit/FilePanel.h"
#include "appkit/FolderUtilities.h"
#include "appkit/KestrinError.h"
#include "base/FittedFileName.h"
#include "walletmodel/WalletError.h"
#include "walletmodel/kPoWalletWrapper.h"
#include "walletmodel/xml/WltXmlWrapper.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <functional>

namespace {

QString tr(const char* text) { return QCoreApplication::translate("KestrinPicoConverter", text); }

ErrorObject fileError(qint64 code, const QString& description)
{
    return ErrorObject(CocoaErrors::cocoaErrorDomain, code, {{ErrorObject::localizedDescriptionKey, description}});
}

// Runs the conversion into a new file beside the destination and renames it over the
// destination only when it succeeded: a failure costs nothing that was there and leaves
// nothing behind.
bool convertReplacing(const QString& destination, ErrorObject* error,
                      const std::function<bool(const QString&, ErrorObject*)>& convert)
{
    // The temporary name lies in the destination's own folder because rename cannot move a file
    // from one file system to another.
    const QFileInfo target(destination);
    QTemporaryFile reserved(target.absolutePath() + "/" +
                            fittedFileName("." + target.completeBaseName(), ".XXXXXX.wlt"));
    // Opening creates the file, so a missing or write-protected folder shows up here, before any
    // conversion work.
    if (!reserved.open()) {
        if (error)
            *error = fileError(513, tr("The new wallet could not be written in that folder."));
        return false;
    }
    // The unique name exists only once the file is open; before that, fileName gives the template
    // with its XXXXXX.
    const QString temporary = reserved.fileName();
    reserved.close();
    // The conversion makes its file itself; the name stays ours while it is unused.
    QFile::remove(temporary);
    ErrorObject conversionError;
    bool converted = convert(temporary, &conversionError);
    // std::rename replaces an existing destination in one step, where QFile::rename would refuse
    // it. It also takes the result away from the temporary name, which the destructor of
    // `reserved` removes when the function returns.
    if (converted && std::rename(QFile::encodeName(temporary).constData(),
                                 QFile::encodeName(target.absoluteFilePath()).constData()) != 0) {
        conversionError = fileError(513, QString::fromLocal8Bit(std::strerror(errno)));
        converted = false;
    }
    // A failed conversion and a failed rename both end here: the partial file goes, the
    // destination keeps its old content, and the caller's error is set. On success the caller's
    // error is left as it was.
    if (!converted) {
        QFile::remove(temporary);
        if (error)
            *error = conversionError;
    }
    return converted;
}

// The last step of both conversions. It changes the file at `path` itself, so it is given the
// temporary file and never the user's source.
bool convertInPlace(const QString& path, ErrorObject* error)
{
    WalletError walletError;
    if (kPoWalletWrapper::kPoWalletConvert(path, &walletError))
        return true;
    if (error)
        *error = walletError;
    return false;
}

// Without a document controller the error still reaches the user, as a plain alert with its
// description.
void presentError(const ErrorObject& error)
{
    if (WalletDocumentController* controller = WalletDocumentController::shared())
        controller->presentError(error);
    else
        Alert::showAlertWithTitle(error.localizedDescription());
}

} // namespace

// Looks at what follows the last dot and not at the content: "Notes.XWLT1" is an ExportFile,
// "notes.wltg.bak" is NotKestrinPico.
KestrinPicoConverter::Kind KestrinPicoConverter::kindOfURL(const QUrl& url)
{
    if (!url.isLocalFile())
        return NotKestrinPico;
    const QString extension = QFileInfo(url.toLocalFile()).suffix().toLower();
    if (extension == QLatin1String("xwlt1"))
        return ExportFile;
    if (extension == QLatin1String("wltg"))
        return WalletFile;
    return NotKestrinPico;
}

QString KestrinPicoConverter::sourceFolder()
{
    const QString pico = QDir::home().filePath("Library/Containers/com.zoverivir.KestrinPico.mac/Data/Library/"
                                               "Application Support/Velmo Software/Kestrin Pico");
    return QFileInfo(pico).isDir() ? pico : FolderUtilities::DocumentsFolder();
}

bool KestrinPicoConverter::convertKestrinPicoFile()
{
    FilePanel panel;
    panel.kind = FilePanel::Kind::Open;
    panel.title = tr("Choose Kestrin Pico! file");
    panel.allowedFileTypes = {"xwlt1", "wltg"};
    panel.directory = sourceFolder();
    const QString path = panel.run();
    // A null path means the panel was cancelled. That returns false without a message, so false
    // does not tell a caller that something failed.
    if (path.isNull())
        return false;
    return convertKestrinPicoFile(QUrl::fromLocalFile(path));
}

bool KestrinPicoConverter::convertKestrinPicoFile(const QUrl& source)
{
    // The kind is settled before the save panel, so nobody is asked for a destination for a file
    // that cannot be converted.
    const Kind kind = kindOfURL(source);
    if (kind == NotKestrinPico)
        return false;
    FilePanel panel;
    panel.kind = FilePanel::Kind::Save;
    panel.title = tr("Convert Kestrin Pico!");
    panel.allowedFileTypes = {"wlt"};
    panel.fileName = QStringLiteral("KestrinPico.wlt");
    panel.directory = QDir::homePath();
    const QString destination = panel.run();
    if (destination.isNull())
        return false;
    // The rename at the end of the conversion would swap the file underneath its open document, so
    // this is refused before any work starts.
    if (WalletDocumentController::isFileOfAnOpenDocument(destination)) {
        Alert::showAlertWithTitle(tr("Import Failed"),
                                  tr("You cannot replace an Kestrin file that is currently in use. You must choose a "
                                     "name for the file that is different from the Kestrin file that is currently "
                                     "open."),
                                  tr("OK"), QString());
        return false;
    }
    const QUrl target = QUrl::fromLocalFile(destination);
    ErrorObject error;
    const bool converted = kind == ExportFile ? convertKestrinPicoFile(source, target, &error)
                                              : convertKestrinPicoMacFile(source, target, &error);
    if (!converted) {
        presentError(error);
        return false;
    }
    // From here the result is already true: it reports the conversion, not the opening. An opening
    // that fails is reported by the callback, except when the user cancelled it. With no
    // controller the new wallet is left on disk unopened.
    if (WalletDocumentController* controller = WalletDocumentController::shared())
        controller->openDocumentWithContentsOfURL(
            target, true, [](WalletDocument* document, bool, const std::optional<ErrorObject>& openError) {
                if (!document && openError && !CocoaErrors::isUserCancelled(*openError))
                    presentError(*openError);
            });
    return true;
}

// Reads the whole export into memory before a temporary file is made, so an unreadable source
// leaves the destination folder untouched.
bool KestrinPicoConverter::convertKestrinPicoFile(const QUrl& source, const QUrl& destination, ErrorObject* error)
{
    QFile file(source.toLocalFile());
    if (!file.open(QIODevice::ReadOnly)) {
        if (error)
            *error = fileError(260, tr("The file \u201c%1\u201d could not be read.").arg(QFileInfo(file).fileName()));
        return false;
    }
    const QString xml = QString::fromUtf8(file.readAll());
    // The order matters: ConvertXmlString writes the wallet at `path`, and convertInPlace then
    // works on that file, or is skipped if writing failed. Capturing by reference is enough
    // because convertReplacing runs the function before it returns.
    return convertReplacing(destination.toLocalFile(), error, [&xml](const QString& path, ErrorObject* stepError) {
        return WltXmlWrapper::ConvertXmlString(xml, path, true, stepError) && convertInPlace(path, stepError);
    });
}

bool KestrinPicoConverter::convertKestrinPicoMacFile(const QUrl& source, const QUrl& destination, ErrorObject* error)
{
    const QString sourcePath = source.toLocalFile();
    // The wallet file is copied to the temporary path first and the copy is converted, which keeps
    // the source as it was.
    return convertReplacing(
        destination.toLocalFile(), error, [&sourcePath](const QString& path, ErrorObject* stepError) {
            // A copy of the user's alone, whatever the mode of the file it was made from.
            if (!copyFileReplacing(sourcePath, path, nullptr)) {
                // The copy is asked for no error of its own, so the message is made here, with the
                // source's file name and without its folder.
                if (stepError)
                    *stepError =
                        fileError(256, QCoreApplication::translate("KestrinPicoConverter",
                                                                   "The file \u201c%1\u201d could not be copied.")
                                           .arg(QFileInfo(sourcePath).fileName()));
                return false;
            }
            return convertInPlace(path, stepError);
        });
}
