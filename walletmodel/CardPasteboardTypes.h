#pragma once
#include <QString>

// The clipboard's private types of a copied card, beside its fields as plain text.
// The card record's words, decrypted, without its parent and file sections.
inline const QString kCardObjectPboardType = QStringLiteral("application/x-kestrin-card-object");
// The bytes of the card's embedded picture.
inline const QString kCardImagePboardType = QStringLiteral("application/x-kestrin-card-image");
// The bytes of the card's embedded attachment.
inline const QString kCardAttachPboardType = QStringLiteral("application/x-kestrin-card-attachment");
