// Save As a copy: the wallet file is copied elsewhere; the document keeps its own file.
#include "app/WalletDocument.h"

#include "app/WalletDocumentController.h"
#include "appkit/Alert.h"
#include "appkit/FileCopy.h"
#include "appkit/FilePanel.h"
#include "appkit/FolderUtilities.h"

#include <QFileInfo>

// Both ends of the copy are checked after the panel has closed, so they are tested as they stand
// just before copying. Each failed check shows an alert under the same title and ends the command
// with nothing written.
void WalletDocument::doSaveAsKestrinFile()
{
    FilePanel panel;
    panel.kind = FilePanel::Kind::Save;
    panel.directory = FolderUtilities::DocumentsFolder();
    panel.fileName = QStringLiteral("Backup");
    panel.allowedFileTypes = {"wlt"};
    panel.parentWindow = m_window;
    panel.delegate = openSaveDelegate();
    const QString destination = panel.run();
    // A null string means the panel gave no destination, and the command ends without an alert.
    if (destination.isNull())
        return;
    // A URL that is not a local file leaves the source empty, which leads to the same alert as a
    // file that has since gone.
    const QString source = m_fileURL.isLocalFile() ? m_fileURL.toLocalFile() : QString();
    const QString title = tr("Save As Failed");
    if (source.isEmpty() || !QFileInfo::exists(source)) {
        Alert::showAlertWithTitle(title, tr("Unable to save the wallet file because the source file cannot be found."),
                                  tr("OK"), QString());
        return;
    }
    // Replacing is refused for a file that a document has open, this document's own file included,
    // as it would be swapped underneath that document.
    if (QFileInfo::exists(destination) && WalletDocumentController::isFileOfAnOpenDocument(destination)) {
        Alert::showAlertWithTitle(title,
                                  tr("You cannot replace an Kestrin file that is currently in use. You must choose a "
                                     "name for the file that is different from the Kestrin file that is currently "
                                     "open."),
                                  tr("OK"), QString());
        return;
    }
    // The panel confirmed replacing a file that is not open; the copy replaces it only when whole.
    if (!copyFileReplacing(source, destination, nullptr))
        Alert::showAlertWithTitle(title, tr("Unable to save a copy of the wallet file."), tr("OK"), QString());
}
