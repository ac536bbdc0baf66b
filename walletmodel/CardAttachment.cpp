/*
 * Takes the file name from the stored path and leaves extraction to the owning card, provided the
 * attachment is present, embedded and has an owner.
 */
#include "walletmodel/CardAttachment.h"

#include "walletmodel/CardAttachmentOwner.h"

#include <QFileInfo>

QString CardAttachment::name() const { return QFileInfo(m_filepath).fileName(); }

bool CardAttachment::extractAttachmentToFile(const QString& path) const
{
    if (!isPresent() || m_isLinked || !m_owner)
        return false;
    return m_owner->extractAttachmentToFile(path);
}
