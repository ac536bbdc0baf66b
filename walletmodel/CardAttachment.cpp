#include "walletmodel/CardAttachment.h"

#include "walletmodel/CardAttachmentOwner.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QUrl>

QString CardAttachment::name() const
{
    return QFileInfo(m_filepath).fileName();
}

void CardAttachment::openAttachment() const
{
    if (isLinked())
        QDesktopServices::openUrl(QUrl::fromLocalFile(m_filepath));
}

bool CardAttachment::extractAttachmentToFile(const QString& path) const
{
    if (!isPresent() || m_isLinked || !m_owner)
        return false;
    return m_owner->extractAttachmentToFile(path);
}
