#pragma once
#include <QString>

// The card that owns an attachment, as the attachment reaches it: extracting an embedded file
// goes through the card, which knows its wallet.
class CardAttachmentOwner {
public:
    virtual ~CardAttachmentOwner() = default;
    // Writes the embedded attachment to the path; false (and the error reported) on failure.
    virtual bool extractAttachmentToFile(const QString& path) = 0;
};
