// The security manager's reset-card pages: create the emergency password reset key card, write
// its keys down, edit where the paper copy is kept, view or delete the card.
#include "app/SecurityManagerController.h"

#include "app/PasswordReset.h"
#include "app/WalletDocument.h"
#include "app/WalletTreeRowPicture.h"
#include "app/print/PrintController.h"
#include "app/print/PrintPages.h"
#include "appkit/Alert.h"
#include "appkit/AppSeams.h"
#include "appkit/widgets/QRCodeBuilder.h"
#include "walletmodel/CardObject.h"
#include "walletmodel/CategoryObject.h"
#include "walletmodel/WalletDatabaseFile.h"
#include "walletmodel/WalletTreeModel.h"

#include <QBuffer>
#include <QDate>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPointer>
#include <QPrintDialog>
#include <QPrinter>
#include <QSortFilterProxyModel>
#include <QTreeView>

namespace {

constexpr uint32_t kPictureBottomRight = 5;
// The margins a new print starts with, as the wallet's prints have them.
const QMarginsF kPrintMargins(72, 90, 72, 90);

// The Key1 to Key4 named here are the labels the no-printer page writes out, so the two have to
// change together.
const char* const kInstructions =
    "Print or write down a copy of this card and put it in a safe location where it will not be lost and you will "
    "always remember to look for it.\n\nUse this information to recover after you have lost or forgotten your "
    "password.\n\nTo use, tap \"Forgot Password?\" on the password entry screen, then on the Password Reset screen "
    "enter Key1 - Key4 into the fields. Or if using one of our mobile versions of Kestrin, you may scan the QR Code "
    "on your printed card.";

// The categories of the wallet's tree, without its cards.
class CategoriesOnly : public QSortFilterProxyModel {
public:
    using QSortFilterProxyModel::QSortFilterProxyModel;

    // Each category with its small icon, as the wallet's tree shows it.
    QVariant data(const QModelIndex& index, int role) const override
    {
        // The index belongs to the filtered model while objectAt wants one of the source, hence
        // mapToSource. The cast relies on setUpResetCardPage giving this proxy a WalletTreeModel
        // as its source and nothing else.
        if (role == Qt::DecorationRole) {
            auto* tree = static_cast<WalletTreeModel*>(sourceModel());
            WalletObject* object = tree->objectAt(mapToSource(index));
            return object ? QVariant(walletTreeRowPicture(*object)) : QVariant();
        }
        return QSortFilterProxyModel::data(index, role);
    }

protected:
    // Drops the rows the tree marks as cards. What remains are the categories, nested as in the
    // source.
    bool filterAcceptsRow(int row, const QModelIndex& parent) const override
    {
        return !sourceModel()->index(row, 0, parent).data(WalletTreeModel::IsCardRole).toBool();
    }
};

} // namespace

void SecurityManagerController::pressedResetCardButton() { enterResetCardPages(); }

// Starts a visit to these pages from what the wallet holds now. m_isEPRCardPresent records that a
// card existed on entry and m_wasEPRCardCreated that one was made during this visit; together they
// decide where the Next and Back buttons lead, so both are set afresh here, before the first page
// is shown.
void SecurityManagerController::enterResetCardPages()
{
    m_wasEPRCardCreated = false;
    m_safeLocation.clear();
    m_resetCard = wallet().getEmergencyResetCard();
    m_isEPRCardPresent = m_resetCard != nullptr;
    showPage(m_resetCard ? Page::ResetCardManage : Page::ResetCardMain);
}

// In manage mode there is no main page to return to, so leaving ends the modal run.
void SecurityManagerController::leaveResetCardPages()
{
    if (m_manageEPRMode)
        stopModal();
    else
        showPage(Page::Main);
}

// Fills the widgets of a page from the current state. Pages that fall to the default need no
// preparation.
void SecurityManagerController::setUpResetCardPage(Page page)
{
    switch (page) {
    case Page::ResetCardMain:
        // Once the user has seen what the card is, the window stops suggesting one.
        if (!wallet().dontNotifyIfNoResetKey()) {
            // pressedDeleteCardButton sets this flag back to false, so that a wallet without a
            // card can be reminded again.
            wallet().setDontNotifyIfNoResetKey(true);
            m_walletDoc->updateEPRNotification();
        }
        break;
    case Page::ResetCardChooseCategory:
        // The tree is built once. Stepping back and forth between the pages therefore keeps the
        // category the user has picked.
        if (!m_categoriesInitialized) {
            m_categoriesInitialized = true;
            delete m_categoryTree;
            m_categoryTree = new WalletTreeModel(wallet(), this);
            if (!m_categoriesOnly)
                m_categoriesOnly = new CategoriesOnly(this);
            m_categoriesOnly->setSourceModel(m_categoryTree);
            m_categoryOutline->setModel(m_categoriesOnly);
            m_categoryOutline->expandAll();
            // setModel gives the view a new selection model, so this connection has to come after
            // it.
            connect(m_categoryOutline->selectionModel(), &QItemSelectionModel::currentChanged, this,
                    [this](const QModelIndex& current) {
                        // The id is read through the filtered model, which passes every role but
                        // the decoration on to the source. When no category has that id, the
                        // earlier choice stays.
                        const uint64_t id = current.data(WalletTreeModel::ObjectIdRole).toULongLong();
                        if (std::shared_ptr<CategoryObject> category = wallet().categoryWithID(id))
                            m_eprCategory = category;
                    });
            // The suggested category is the wallet's default one, or a new "My Cards" when it has
            // none. If that cannot be added either, m_eprCategory stays null and
            // pressedCreateCardNextButton does nothing until the user picks a category.
            m_eprCategory = wallet().defaultCategory();
            if (!m_eprCategory) {
                WalletError error;
                if (!wallet().addNewCategoryWithName(tr("My Cards"), ~uint64_t(0), nullptr, &m_eprCategory, &error))
                    presentError(error);
            }
            if (m_eprCategory) {
                // indexOfObject answers in terms of the full tree, so the row is mapped to the
                // filtered model before the view gets it. Making it current also runs the handler
                // connected above.
                const QModelIndex row =
                    m_categoriesOnly->mapFromSource(m_categoryTree->indexOfObject(m_eprCategory->objectid()));
                m_categoryOutline->setCurrentIndex(row);
            }
        }
        break;
    case Page::ResetCardNoPrinter:
        // The card counts its keys from 0 and the user sees them counted from 1: key0 is shown as
        // Key1, key3 as Key4. All four go into a single arg call, which replaces the places at
        // once, so a "%2" inside a key would not be taken for a place.
        if (m_resetCard)
            m_noPrinterKeys->setText(
                QString("Key1:  %1\nKey2:  %2\nKey3:  %3\nKey4:  %4")
                    .arg(m_resetCard->key0(), m_resetCard->key1(), m_resetCard->key2(), m_resetCard->key3()));
        break;
    case Page::ResetCardSetupComplete: {
        const QString location = m_resetCard ? m_resetCard->paperCopyLocation() : QString();
        m_setupCompleteLocation->setText(location.isEmpty() ? tr("No Location Given.") : location);
        break;
    }
    default: break;
    }
}

void SecurityManagerController::pressedResetCardMainNextButton()
{
    // Shows what was typed earlier in this visit, so going back to the first page does not lose
    // it.
    m_safeLocationField->setText(m_safeLocation);
    showPage(Page::ResetCardSafeLocation);
}

// Stores the location in one of two ways. With a card at hand it goes straight onto the card, and
// the user returns to the page he came from. Without one, m_safeLocation carries it through the
// category page until pressedCreateCardNextButton hands it to the new card.
void SecurityManagerController::pressedSafeLocationNextButton()
{
    m_safeLocation = m_safeLocationField->text();
    if (m_resetCard && (m_isEPRCardPresent || m_wasEPRCardCreated)) {
        m_resetCard->setPaperCopyLocation(m_safeLocation);
        showPage(m_wasEPRCardCreated ? Page::ResetCardCreated : Page::ResetCardManage);
        return;
    }
    showPage(Page::ResetCardChooseCategory);
}

// Returns without reading the field, so text typed since the page was opened is dropped.
void SecurityManagerController::pressedSafeLocationBackButton()
{
    if (m_resetCard && m_isEPRCardPresent)
        showPage(Page::ResetCardManage);
    else if (m_wasEPRCardCreated)
        showPage(Page::ResetCardCreated);
    else
        showPage(Page::ResetCardMain);
}

// Makes the card from the category and location gathered on the earlier pages. On failure the page
// stays and the state is unchanged, so the user can try again. m_isEPRCardPresent is left false on
// purpose of the routing: the Back button of the no-printer page then returns to the created page,
// not to the manage page.
void SecurityManagerController::pressedCreateCardNextButton()
{
    if (!m_eprCategory)
        return;
    const QString date = QLocale().toString(QDate::currentDate(), QLocale::ShortFormat);
    WalletError error;
    std::shared_ptr<CardObject> card = wallet().createEmergencyResetCardWithCategory(
        m_eprCategory, date, m_safeLocation, QString::fromUtf8(kInstructions), &error);
    if (!card) {
        presentError(error);
        return;
    }
    addCardPicture(*card);
    m_resetCard = card;
    m_wasEPRCardCreated = true;
    m_walletDoc->updateEPRNotification();
    showPage(Page::ResetCardCreated);
}

// Tells the user that the card's keys were replaced, and returns true when he wants to print or
// write them down now; false means later, or that no card was remade. m_resetCard is not touched
// here: enterResetCardPages fetches the card anew.
bool SecurityManagerController::offerRemadeResetCard()
{
    const std::shared_ptr<CardObject> card = wallet().takeRemadeEmergencyResetCard();
    if (!card)
        return false;
    // The QR code is built from the card, so new keys need a new picture.
    addCardPicture(*card);
    m_walletDoc->updateEPRNotification();
    const QString change = m_isNoPasswordWallet ? tr("Removing the password") : tr("Setting the password");
    Alert offer = Alert::alertWithTitle(
        tr("Your Emergency Password Reset Key Card has new keys."),
        tr("%1 gave the wallet a new key, so the keys of its Emergency Password Reset Key Card were made again. The "
           "copy you printed or wrote down no longer works: print or write down the new card, and destroy the old "
           "copy.")
            .arg(change),
        tr("Print or Write Down Now"), tr("Later"));
    offer.parentWindow = this;
    return offer.runModal() == Alert::firstButtonReturn;
}

// Puts a QR code of the card's reset URL on the card. A step that fails returns quietly, with no
// message to the user.
void SecurityManagerController::addCardPicture(CardObject& card)
{
    // Without a picture the card still works: its keys are printed in full.
    const QImage code =
        QRCodeBuilder::buildQRCodeWithMessage(PasswordReset::sharedResetMgr().urlForPasswordResetWithCard(card));
    if (code.isNull())
        return;
    // The PNG is written to memory, so no picture of the keys is left in a temporary file.
    QByteArray png;
    QBuffer buffer(&png);
    if (!buffer.open(QIODevice::WriteOnly) || !code.save(&buffer, "PNG"))
        return;
    // The position is set only once there is a picture to place.
    if (card.embedPictureData(png, QStringLiteral("QRCode.png")))
        card.setPicturePosition(kPictureBottomRight);
}

void SecurityManagerController::pressedCardCreatedBackButton()
{
    // m_safeLocation still holds what the card was given, because pressedSafeLocationNextButton
    // updates both.
    m_safeLocationField->setText(m_safeLocation);
    showPage(Page::ResetCardSafeLocation);
}

void SecurityManagerController::pressedPrintCardButton()
{
    if (!m_resetCard)
        return;
    QPrinter printer(QPrinter::HighResolution);
    // Margins and document name are set before the dialog opens, so that it starts with them and
    // the user can still change the margins.
    printer.setPageMargins(kPrintMargins, QPageLayout::Point);
    printer.setDocName(m_resetCard->name());
    QPrintDialog dialog(&printer, this);
    const QPointer<SecurityManagerController> self(this);
    // The dialog runs its own event loop, in which the wallet can be closed. The order of the
    // tests matters: self comes before m_walletDoc, because a member must not be read once the
    // window is gone.
    if (!AppSeams::modalRunner().runModal(dialog) || !self || !m_walletDoc || m_walletDoc->isClosed())
        return;
    // The card as the wallet holds it now.
    const std::shared_ptr<WalletObject> current = wallet().objectWithID(m_resetCard->objectid());
    // Null when the object is gone or is not a card; no view is made then, and the alert below
    // appears. The pointer is valid only as long as current holds the object.
    auto* card = dynamic_cast<CardObject*>(current.get());
    // Taken after the dialog, so the page rectangle follows the paper and margins the user chose
    // there.
    const PrintInfo info = printInfoOf(printer);
    const std::unique_ptr<PrintView> view = card ? m_walletDoc->printController().createPrintViewForCard(
                                                       *card, PrintController::getPageRectFromPrintInfo(info))
                                                 : nullptr;
    if (!view || !printView(*view, printer, info)) {
        showAlert(tr("The card could not be printed."), tr("The printer or the file to print to could not be opened."));
        return;
    }
    showPage(Page::ResetCardSetupComplete);
}

void SecurityManagerController::pressedNoPrinterButton() { showPage(Page::ResetCardNoPrinter); }

void SecurityManagerController::pressedNoPrinterBackButton()
{
    // The no-printer page serves both an existing card and one just created, so Back has to tell
    // them apart.
    showPage(m_isEPRCardPresent ? Page::ResetCardManage : Page::ResetCardCreated);
}

void SecurityManagerController::pressedEditLocationButton()
{
    // The text comes from the card and not from m_safeLocation, which enterResetCardPages has
    // cleared.
    m_safeLocationField->setText(m_resetCard ? m_resetCard->paperCopyLocation() : QString());
    showPage(Page::ResetCardSafeLocation);
}

// Selects the card in the wallet's window and ends the modal run, so that the user can see it
// there.
void SecurityManagerController::pressedViewCardButton()
{
    if (m_resetCard)
        m_walletDoc->selectObject(m_resetCard->objectid());
    stopModal();
}

void SecurityManagerController::pressedDeleteCardButton()
{
    Alert question = Alert::alertWithTitle(
        tr("Are you sure you want to delete the Emergency Password Reset Key Card? If you delete this card, you won't "
           "be able to reset your password if you forget it."),
        QString(), tr("Yes"), tr("No"));
    question.parentWindow = this;
    // Only "Yes", the first button, goes on; closing the question another way keeps the card.
    if (question.runModal() != Alert::firstButtonReturn || !m_resetCard)
        return;
    // The card as the wallet's tree holds it now.
    std::shared_ptr<WalletObject> current = wallet().objectWithID(m_resetCard->objectid());
    auto* card = dynamic_cast<CardObject*>(current.get());
    WalletError error;
    if (!card || !wallet().deleteCard(*card, true, &error)) {
        presentError(error);
        return;
    }
    // Undoes what the first page set when the user saw it, so that the window may suggest a card
    // again.
    wallet().setDontNotifyIfNoResetKey(false);
    m_walletDoc->updateEPRNotification();
    // The card held here no longer belongs to the wallet. Card, location and flag are cleared
    // together, as the page routing reads them together.
    m_resetCard.reset();
    m_safeLocation.clear();
    m_isEPRCardPresent = false;
    showAlert(tr("The Emergency Password Reset Key Card has been deleted."), QString());
    leaveResetCardPages();
}
