#pragma once
#include <QString>

class CardAttachmentOwner;

// A card's attached file: linked (the card refers to an outside file) or embedded in the wallet.
class CardAttachment {
public:
    // A null path: no attachment.
    CardAttachment(QString filepath, bool isLinked) : m_filepath(std::move(filepath)), m_isLinked(isLinked) {}

    bool isPresent() const { return !m_filepath.isNull(); }
    bool isLinked() const { return isPresent() && m_isLinked; }
    const QString& path() const { return m_filepath; }
    // The file name without its folder.
    QString name() const;

    // Writes an embedded attachment to the path through its card; false otherwise.
    bool extractAttachmentToFile(const QString& path) const;

    CardAttachmentOwner* owner() const { return m_owner; }
    // The card that holds the attachment (not owned).
    void setOwner(CardAttachmentOwner* owner) { m_owner = owner; }

private:
    QString m_filepath;
    bool m_isLinked = false;
    CardAttachmentOwner* m_owner = nullptr;
};
