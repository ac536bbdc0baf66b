// Export as Text: the readable contents of the wallet in a UTF-8 text file.
#include "app/WalletDocument.h"

#include "appkit/Alert.h"
#include "appkit/FileCopy.h"
#include "appkit/FilePanel.h"
#include "appkit/FolderUtilities.h"
#include "base/FittedFileName.h"
#include "base/QtStrings.h"
#include "base/SecureWipe.h"
#include "walletmodel/CardField.h"
#include "walletmodel/CardObject.h"
#include "walletmodel/CategoryObject.h"

#include <QCoreApplication>
#include <QFileInfo>

namespace {

// Appends one card: its name, the face fields, the detail fields, then the notes. Each field
// becomes a line such as "PIN 1234"; fields without a value are left out. A blank line ends the
// card.
void writeCard(CardObject& card, QString& text)
{
    text += QCoreApplication::translate("WalletDocument", "Card") + " " + card.name() + "\n";
    for (const CardFieldList& fields : {card.cardFaceFieldList(), card.detailFieldList()}) {
        for (const std::shared_ptr<CardField>& field : fields) {
            const QString value = field->stringValue();
            if (!value.isEmpty())
                text += field->label() + " " + value + "\n";
        }
    }
    const QString notes = card.notes();
    if (!notes.isEmpty())
        text += QCoreApplication::translate("WalletDocument", "Card Notes") + "\n\n" + notes + "\n";
    text += "\n";
}

} // namespace

// Appends a category and its subcategories, depth first. Identifier 0 stands for the whole wallet
// and walks the top-level categories; an identifier that finds no category adds nothing.
void WalletDocument::writeCategory(uint64_t categoryId, QString& text)
{
    if (categoryId == 0) {
        for (const std::shared_ptr<WalletObject>& category : m_walletFile.categories())
            writeCategory(category->objectid(), text);
        return;
    }
    std::shared_ptr<CategoryObject> category = m_walletFile.categoryWithID(categoryId);
    if (!category) {
        // When the direct lookup finds nothing, the category is sought among its parent's
        // children.
        if (auto* parent = dynamic_cast<CategoryObject*>(m_walletFile.parentOfObjectWithID(categoryId)))
            category = std::dynamic_pointer_cast<CategoryObject>(parent->childWithID(categoryId));
    }
    if (!category)
        return;
    text += tr("Category") + ": " + category->name() + "\n\n";
    // The list is copied so that both passes below, and the recursion in the second, work on the
    // same children. Cards come first, so they stand under their own category's heading and not
    // under that of a subcategory.
    const WalletObjectList children = *category->children();
    for (const std::shared_ptr<WalletObject>& child : children) {
        auto* card = dynamic_cast<CardObject*>(child.get());
        // Shortcuts are skipped, so a card is written only in the category that holds the card
        // itself.
        if (card && child->isCard() && !card->isShortcut())
            writeCard(*card, text);
    }
    for (const std::shared_ptr<WalletObject>& child : children)
        if (!child->isCard())
            writeCategory(child->objectid(), text);
}

void WalletDocument::doSaveAsTextFile()
{
    FilePanel panel;
    panel.kind = FilePanel::Kind::Save;
    // Named after the command: a panel without a title is called "Save As", the copy of the wallet.
    panel.title = tr("Export as Text");
    panel.prompt = tr("Export");
    panel.directory = FolderUtilities::DocumentsFolder();
    // completeBaseName() drops only the last extension: "my.home.wlt" gives "my.home Export"
    // before fitting.
    panel.fileName =
        fittedFileNameBase(tr("%1 Export").arg(QFileInfo(m_fileURL.toLocalFile()).completeBaseName()), ".txt");
    panel.allowedFileTypes = {"txt"};
    panel.parentWindow = m_window;
    const QString path = panel.run();
    // A null path means the panel was cancelled. The wallet's text is gathered only after this
    // point, so cancelling collects nothing.
    if (path.isNull())
        return;
    QString text;
    writeCategory(0, text);
    QByteArray bytes = text.toUtf8();
    // The export holds every secret of the wallet: nothing of it is left in memory.
    QString error;
    // The result is kept so that both buffers are wiped before the alert, whether or not the write
    // succeeded. The bytes must not be wiped earlier, as they are what is written.
    const bool written = writeFileReplacing(path, bytes, &error);
    wipeString(text);
    cpplib::secureWipe(bytes.data(), size_t(bytes.size()));
    if (!written)
        Alert::showAlertWithTitle(tr("The wallet could not be exported."),
                                  tr("The file %1 could not be written: %2.").arg(path, error), tr("OK"), QString());
}
