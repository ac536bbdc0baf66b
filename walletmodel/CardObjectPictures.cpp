/*
 * Handles a card's attachment and its picture, which follow different rules. The attachment is
 * cached in the card, with the card as its owner, and is written through the suspendable writer.
 * The picture is never cached: reads ask the facade each time, and link, embed and remove all pass
 * through changePicture, which adds the notices and the error report. Without a wallet file,
 * picture reads give an empty result and picture changes return false.
 */
#include "walletmodel/CardObject.h"
#include "walletmodel/ModelKeys.h"
#include "walletmodel/WalletDatabaseFile.h"

#include <QCoreApplication>
#include <QFileInfo>

CardAttachment* CardObject::attachment()
{
    // A failed read leaves the cache empty, so the next call tries again. The returned pointer
    // leads into the cache and must not be kept across a purge.
    if (!m_attachment && walletFile()) {
        m_attachment = walletFile()->getAttachmentForCard(objectid());
        if (m_attachment)
            m_attachment->setOwner(this);
    }
    return m_attachment ? &*m_attachment : nullptr;
}

void CardObject::setAttachment(const CardAttachment& newAttachment)
{
    std::optional<CardAttachment> old;
    if (const CardAttachment* current = attachment()) {
        // This must be a copy, since current points into the cache that is overwritten below. Its
        // owner is cleared because the copy lives on in the undo step, possibly longer than this
        // card object.
        old = *current;
        old->setOwner(nullptr);
    }
    willChangeValueForKey(CardKeys::Attachment);
    m_attachment = newAttachment;
    m_attachment->setOwner(this);
    didChangeValueForKey(CardKeys::Attachment);
    // The undo step works by setting the old attachment again, so a card that had none gets no
    // step.
    if (!updateAttachment() || !old)
        return;
    registerUndo(QCoreApplication::translate("CardObject", "Attachment"),
                 [old = *old](CardObject& card) { card.setAttachment(old); });
}

bool CardObject::updateAttachment()
{
    return write(
        &CardChanges::setChangeAttachment,
        [this](WalletError* error) {
            // With nothing cached, the facade is not called and the write counts as failed.
            return m_attachment && walletFile()->updateCardWithAttachment(objectid(), *m_attachment, error);
        },
        [this] { restoreStored({CardKeys::Attachment}, [this] { purgeAttachment(); }); });
}

void CardObject::purgeAttachment()
{
    if (m_attachment)
        m_attachment->setOwner(nullptr);
    m_attachment.reset();
}

bool CardObject::extractAttachmentToFile(const QString& path)
{
    if (!walletFile())
        return false;
    WalletError error;
    if (walletFile()->extractAttachmentForCard(objectid(), path, &error))
        return true;
    walletFile()->reportErrorToDelegate(error, this);
    return false;
}

QVariant CardObject::pictureObject()
{
    return walletFile() ? walletFile()->getPictureObjectForCard(objectid()) : QVariant();
}

QString CardObject::linkedPicturePath()
{
    return walletFile() ? walletFile()->getLinkedPicturePathForCard(objectid()) : QString();
}

QString CardObject::embeddedPicturePath()
{
    return walletFile() ? walletFile()->getEmbeddedPicturePathForCard(objectid()) : QString();
}

bool CardObject::changePicture(const std::function<bool(WalletError*)>& change)
{
    if (!walletFile())
        return false;
    willChangeValueForKey(CardKeys::Picture);
    WalletError error;
    // The change runs between the two notices, and the second is sent on failure too, so that
    // observers get a complete pair. The error is reported only after that.
    const bool changed = change(&error);
    didChangeValueForKey(CardKeys::Picture);
    if (!changed)
        reportErrorToDelegate(error, this);
    return changed;
}

bool CardObject::linkToPicture(const QString& path)
{
    return changePicture(
        [&](WalletError* error) { return walletFile()->updateCardLinkToPicture(objectid(), path, error); });
}

bool CardObject::embedPicture(const QString& path)
{
    return changePicture(
        [&](WalletError* error) { return walletFile()->updateCardEmbedPicture(objectid(), path, error); });
}

bool CardObject::embedPictureData(const QByteArray& data, const QString& filepath)
{
    if (!changePicture([&](WalletError* error) {
            return walletFile()->updateCardEmbedPictureData(objectid(), data, filepath, error);
        }))
        return false;
    // For a path ending in "photos/cat.png" the action name shows only "cat.png". The step keeps
    // no picture bytes; it just removes the picture from the card.
    registerUndo(QCoreApplication::translate("CardObject", "Embed picture \"%1\"").arg(QFileInfo(filepath).fileName()),
                 [](CardObject& card) { card.removePicture(); });
    return true;
}

bool CardObject::removePicture()
{
    return changePicture([&](WalletError* error) { return walletFile()->updateCardRemovePicture(objectid(), error); });
}

bool CardObject::updatePicture(const CardChanges& changes)
{
    if (!changes.changePicture())
        return true;
    // A null path stands for removal. An empty path that is not null would still go on to be
    // linked or embedded.
    if (changes.picturePath().isNull())
        return removePicture();
    return changes.pictureIsLinked() ? linkToPicture(changes.picturePath()) : embedPicture(changes.picturePath());
}
