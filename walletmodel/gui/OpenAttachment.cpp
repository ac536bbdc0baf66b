/*
 * Passes a linked attachment's path to the desktop as a local file URL.
 */
#include "walletmodel/gui/OpenAttachment.h"

#include "walletmodel/CardAttachment.h"

#include <QDesktopServices>
#include <QUrl>

void openAttachment(const CardAttachment& attachment)
{
    if (attachment.isLinked())
        QDesktopServices::openUrl(QUrl::fromLocalFile(attachment.path()));
}
