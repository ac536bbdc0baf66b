/*
 * Shows the help page in a single browser window, created on demand and reused while it exists.
 * Closing the window deletes it, which makes the shared QPointer null, so the next showHelp builds
 * a new one.
 */
#include "appkit/HelpBook.h"

#include <QCoreApplication>
#include <QPointer>
#include <QTextBrowser>
#include <QUrl>

namespace {

QPointer<QTextBrowser> helpWindow;

} // namespace

void HelpBook::showHelp(const QString& anchor)
{
    if (!helpWindow) {
        helpWindow = new QTextBrowser;
        helpWindow->setAttribute(Qt::WA_DeleteOnClose);
        helpWindow->setObjectName("helpBrowser");
        helpWindow->setWindowTitle(QCoreApplication::translate("HelpBook", "Kestrin Help"));
        helpWindow->setOpenExternalLinks(true);
        helpWindow->resize(640, 560);
    }
    QUrl page(QStringLiteral("qrc:/help/index.html"));
    // The fragment is given without its "#": the anchor "sync" leads to qrc:/help/index.html#sync.
    if (!anchor.isEmpty())
        page.setFragment(anchor);
    helpWindow->show();
    helpWindow->setSource(page);
    if (!anchor.isEmpty())
        helpWindow->scrollToAnchor(anchor);
    helpWindow->raise();
    helpWindow->activateWindow();
}

QTextBrowser* HelpBook::browser() { return helpWindow; }

void HelpBook::closeHelp()
{
    if (helpWindow)
        helpWindow->close();
}
