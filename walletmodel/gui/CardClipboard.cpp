/*
 * Carries cards between a wallet and the application's clipboard. Each call looks up the clipboard
 * afresh and answers false when there is none. Copying has the wallet build the data, pasting
 * passes the clipboard's data back to the wallet, and the query looks at the format name without
 * reading the card.
 */
#include "walletmodel/gui/CardClipboard.h"

#include "walletmodel/CardPasteboardTypes.h"
#include "walletmodel/WalletDatabaseFile.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

namespace {

// The clipboard of the application; none without a GUI application.
QClipboard* generalPasteboard()
{
    return qobject_cast<QGuiApplication*>(QCoreApplication::instance()) ? QGuiApplication::clipboard() : nullptr;
}

} // namespace

bool CardClipboard::copyCardToPasteboard(uint64_t cardId)
{
    QClipboard* clipboard = generalPasteboard();
    std::unique_ptr<QMimeData> data = clipboard ? m_wallet.cardMimeData(cardId) : nullptr;
    if (!data)
        return false;
    // The clipboard takes ownership of the data, so the pointer must let go of it or it would be
    // deleted twice.
    clipboard->setMimeData(data.release());
    return true;
}

bool CardClipboard::pasteFromPasteboardToCategory(uint64_t categoryId, std::shared_ptr<CardObject>* newObject)
{
    QClipboard* clipboard = generalPasteboard();
    const QMimeData* data = clipboard ? clipboard->mimeData() : nullptr;
    return data && m_wallet.addCardFromMimeData(*data, categoryId, newObject);
}

bool CardClipboard::pasteboardContainsCard()
{
    QClipboard* clipboard = generalPasteboard();
    const QMimeData* data = clipboard ? clipboard->mimeData() : nullptr;
    return data && data->hasFormat(kCardObjectPboardType);
}
