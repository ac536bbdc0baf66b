#include "app/WalletDocument.h"
#include "app/print/PrintController.h"
#include "app/print/PrintPages.h"
#include "appkit/Alert.h"
#include "appkit/AppSeams.h"

#include <QPrintDialog>
#include <QPrinter>

namespace {

// The margins a new print starts with (72 points at the sides, 90 at top and bottom).
const QMarginsF kDefaultMargins(72, 90, 72, 90);

} // namespace

PrintController& WalletDocument::printController()
{
    if (!m_printController)
        m_printController = std::make_unique<PrintController>(*this);
    return *m_printController;
}

void WalletDocument::printSelection()
{
    printController().setIsPrintingSelection(true);
    printDocument();
}

void WalletDocument::printWallet()
{
    printController().setIsPrintingSelection(false);
    printDocument();
}

void WalletDocument::printDocument()
{
    QPrinter printer(QPrinter::HighResolution);
    printer.setPageMargins(kDefaultMargins, QPageLayout::Point);
    printer.setDocName(documentName());
    // Nothing to print is said before the print dialog opens.
    if (!printController().createPrintViewForInitialRect(
            PrintController::getPageRectFromPrintInfo(printInfoOf(printer))))
        return;
    // The window may close under the dialog (the auto-lock), taking its child dialog with it.
    const QPointer<QPrintDialog> dialog = new QPrintDialog(&printer, m_window);
    const QPointer<WalletDocument> alive(this);
    const bool accepted = AppSeams::modalRunner().runModal(*dialog);
    if (dialog)
        delete dialog.data();
    if (!accepted || !alive || isClosed())
        return;
    // The dialog may have changed the paper or its margins.
    const PrintInfo info = printInfoOf(printer);
    const std::unique_ptr<PrintView> view =
        printController().createPrintViewForInitialRect(PrintController::getPageRectFromPrintInfo(info));
    if (view && !printView(*view, printer, info)) {
        Alert alert =
            Alert::alertWithTitle(tr("The wallet could not be printed."),
                                  tr("The printer or the file to print to could not be opened."), tr("OK"), QString());
        alert.parentWindow = m_window;
        alert.runModal();
    }
}
