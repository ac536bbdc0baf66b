#pragma once
#include "walletmodel/CardScalarProperties.h"
#include "walletmodel/WalletIcon.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <cstdint>
#include <memory>
#include <optional>

class CardField;
class CardObject;
class CategoryObject;
class WalletObject;

// What undo needs to build a deleted card or category again: values, never pointers into the
// model, so the record outlives the object it was taken from. Its parent is named by identifier
// (0: the top level). A card's field values, notes and embedded files are secrets: wiped when the
// record goes.
struct WalletObjectRecord {
    ~WalletObjectRecord();

    bool isCard = false;
    QString name;
    uint64_t objectId = 0;
    uint64_t parentId = 0;
    std::optional<WalletIcon> icon;

    // Cards and shortcuts.
    uint32_t cardType = 0;
    bool isShortcut = false;
    uint64_t sourceCardId = 0;
    QList<std::shared_ptr<CardField>> fields; // copies, detached from the card
    std::optional<QString> notes;
    std::optional<CardScalarProperties> properties;
    uint64_t cardColor = 0;
    uint64_t textColor = 0;
    QString attachmentPath; // null: no attachment
    bool attachmentIsLinked = false;
    QByteArray attachmentData;
    QString picturePath;
    QByteArray pictureData;

    // Categories: one record per child, in the category's order.
    QList<std::shared_ptr<WalletObjectRecord>> children;

    static std::shared_ptr<WalletObjectRecord> recordForCard(CardObject& card);
    static std::shared_ptr<WalletObjectRecord> recordForCategory(CategoryObject& category);
    static std::shared_ptr<WalletObjectRecord> recordFor(WalletObject& object);
};

// An embedded attachment passes through a file of its own name: a private folder (0700) under
// the temporary folder holds it (0600) only while the bytes are read or embedded.
namespace AttachmentTransfer {
// The file name a stored attachment name may have: its last component; empty, "." and ".."
// become "attachment".
QString safeFileName(const QString& storedName);
// The card's embedded attachment bytes; empty when it cannot be extracted.
QByteArray extractBytes(CardObject& card, const QString& storedName);
// Embeds the bytes into the card under the name; false, the card left without attachment, when
// no file of that name can be made.
bool embedBytes(CardObject& card, const QString& storedName, const QByteArray& bytes);
} // namespace AttachmentTransfer
