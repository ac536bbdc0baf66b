/*
 * Leads the user through making, printing, editing and deleting the wallet's reset card. enter
 * looks the card up and picks the first page; from there the button handlers move on through
 * m_window.showPage. m_resetCard is the card being worked on, m_isEPRCardPresent tells that the
 * wallet had one on entry, and m_wasEPRCardCreated that it was made since then. These two flags
 * decide where pages shared by both paths lead back to. The category tree is built when its page
 * is first set up and then kept.
 */
#include "app/security/ResetCardFlow.h"

#include "app/PasswordReset.h"
#include "app/WalletDocument.h"
#include "app/WalletTreeRowPicture.h"
#include "app/print/PrintController.h"
#include "app/print/PrintPages.h"
#include "app/security/SecurityFormPage.h"
#include "appkit/Alert.h"
#include "appkit/AppSeams.h"
#include "appkit/widgets/QRCodeBuilder.h"
#include "ui_CardCreatedPage.h"
#include "ui_ChooseCategoryPage.h"
#include "ui_CreateCardPage.h"
#include "ui_ManageCardPage.h"
#include "ui_NoPrinterPage.h"
#include "ui_ResetCardMainPage.h"
#include "ui_SafeLocationPage.h"
#include "ui_SetupCompletePage.h"
#include "walletmodel/CardObject.h"
#include "walletmodel/CategoryObject.h"
#include "walletmodel/WalletDatabaseFile.h"
#include "walletmodel/WalletTreeModel.h"

#include <QBuffer>
#include <QDate>
#include <QLocale>
#include <QPointer>
#include <QPrintDialog>
#include <QPrinter>
#include <QSortFilterProxyModel>

namespace {

constexpr uint32_t kPictureBottomRight = 5;
// The margins a new print starts with, as the wallet's prints have them.
const QMarginsF kPrintMargins(72, 90, 72, 90);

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
        // Only the icon is supplied here; other roles go to the base class. objectAt needs an
        // index of the source model, hence mapToSource. The static_cast holds as long as
        // setUpCategories gives this proxy a WalletTreeModel as its source.
        if (role == Qt::DecorationRole) {
            auto* tree = static_cast<WalletTreeModel*>(sourceModel());
            WalletObject* object = tree->objectAt(mapToSource(index));
            return object ? QVariant(walletTreeRowPicture(*object)) : QVariant();
        }
        return QSortFilterProxyModel::data(index, role);
    }

protected:
    // row and parent belong to the source model, so the source is asked directly. The test is made
    // under every parent, which drops cards at any depth of the tree.
    bool filterAcceptsRow(int row, const QModelIndex& parent) const override
    {
        return !sourceModel()->index(row, 0, parent).data(WalletTreeModel::IsCardRole).toBool();
    }
};

} // namespace

// The pages start without a parent and the destructor does not delete them; pages() hands them to
// the code that shows them.
ResetCardFlow::ResetCardFlow(SecurityManagerController& window)
    : m_window(window), m_mainPage(new SecurityFormPage<Ui::ResetCardMainPage>),
      m_safeLocationPage(new SecurityFormPage<Ui::SafeLocationPage>),
      m_chooseCategoryPage(new SecurityFormPage<Ui::ChooseCategoryPage>),
      m_createCardPage(new SecurityFormPage<Ui::CreateCardPage>),
      m_cardCreatedPage(new SecurityFormPage<Ui::CardCreatedPage>),
      m_noPrinterPage(new SecurityFormPage<Ui::NoPrinterPage>),
      m_setupCompletePage(new SecurityFormPage<Ui::SetupCompletePage>),
      m_manageCardPage(new SecurityFormPage<Ui::ManageCardPage>)
{
    QFont mono = m_noPrinterPage->ui.noPrinterKeysLabel->font();
    mono.setStyleHint(QFont::Monospace);
    m_noPrinterPage->ui.noPrinterKeysLabel->setFont(mono);

    // Makes a click handler for a fixed page. page is captured by value because the handler
    // outlives this constructor.
    auto show = [this](Page page) { return [this, page] { m_window.showPage(page); }; };
    auto leave = [this] { this->leave(); };
    const auto clicked = &QPushButton::clicked;
    connect(m_mainPage->ui.resetCardMainCancelButton, clicked, this, leave);
    // m_safeLocation is read at the time of the click, so the text last accepted with Next is
    // shown again. After enter it is empty.
    connect(m_mainPage->ui.resetCardMainNextButton, clicked, this, [this] { showSafeLocation(m_safeLocation); });
    connect(m_safeLocationPage->ui.safeLocationCancelButton, clicked, this, leave);
    connect(m_safeLocationPage->ui.safeLocationBackButton, clicked, this,
            &ResetCardFlow::pressedSafeLocationBackButton);
    connect(m_safeLocationPage->ui.safeLocationNextButton, clicked, this,
            &ResetCardFlow::pressedSafeLocationNextButton);
    connect(m_chooseCategoryPage->ui.chooseCategoryCancelButton, clicked, this, leave);
    // Back shows the page without going through showSafeLocation, so its field keeps the text it
    // had.
    connect(m_chooseCategoryPage->ui.chooseCategoryBackButton, clicked, this, show(Page::ResetCardSafeLocation));
    connect(m_chooseCategoryPage->ui.chooseCategoryNextButton, clicked, this, show(Page::ResetCardCreateCard));
    connect(m_createCardPage->ui.createCardCancelButton, clicked, this, leave);
    connect(m_createCardPage->ui.createCardBackButton, clicked, this, show(Page::ResetCardChooseCategory));
    connect(m_createCardPage->ui.createCardNextButton, clicked, this, &ResetCardFlow::pressedCreateCardNextButton);
    connect(m_cardCreatedPage->ui.cardCreatedBackButton, clicked, this, [this] { showSafeLocation(m_safeLocation); });
    connect(m_cardCreatedPage->ui.cardCreatedPrintButton, clicked, this, &ResetCardFlow::pressedPrintCardButton);
    connect(m_cardCreatedPage->ui.cardCreatedNoPrinterButton, clicked, this, show(Page::ResetCardNoPrinter));
    connect(m_cardCreatedPage->ui.cardCreatedDoneButton, clicked, this, leave);
    // The no-printer page is reached from the created page and from the manage page; whether the
    // wallet had a card on entry tells which one Back returns to.
    connect(m_noPrinterPage->ui.noPrinterBackButton, clicked, this,
            [this] { m_window.showPage(m_isEPRCardPresent ? Page::ResetCardManage : Page::ResetCardCreated); });
    connect(m_noPrinterPage->ui.wroteItDownButton, clicked, this, show(Page::ResetCardSetupComplete));
    connect(m_noPrinterPage->ui.noPrinterDoneButton, clicked, this, leave);
    connect(m_setupCompletePage->ui.setupCompleteDoneButton, clicked, this, leave);
    connect(m_manageCardPage->ui.editLocationButton, clicked, this,
            [this] { showSafeLocation(m_resetCard ? m_resetCard->paperCopyLocation() : QString()); });
    connect(m_manageCardPage->ui.manageCardPrintButton, clicked, this, &ResetCardFlow::pressedPrintCardButton);
    connect(m_manageCardPage->ui.manageCardNoPrinterButton, clicked, this, show(Page::ResetCardNoPrinter));
    connect(m_manageCardPage->ui.viewCardButton, clicked, this, &ResetCardFlow::pressedViewCardButton);
    connect(m_manageCardPage->ui.deleteCardButton, clicked, this, &ResetCardFlow::pressedDeleteCardButton);
    connect(m_manageCardPage->ui.manageCardDoneButton, clicked, this, leave);
}

// The outline is reached through its page, so the pages must still exist when this destructor
// runs.
ResetCardFlow::~ResetCardFlow()
{
    // The outline goes before the wallet tree it shows.
    delete m_chooseCategoryPage->ui.categoryOutline;
    // Null when the category page was never set up, and deleting null does nothing. The proxy is a
    // child of this object and is destroyed later, with the QObject base.
    delete m_categoryTree;
}

QList<std::pair<ResetCardFlow::Page, QWidget*>> ResetCardFlow::pages() const
{
    return {{Page::ResetCardMain, m_mainPage},
            {Page::ResetCardSafeLocation, m_safeLocationPage},
            {Page::ResetCardChooseCategory, m_chooseCategoryPage},
            {Page::ResetCardCreateCard, m_createCardPage},
            {Page::ResetCardCreated, m_cardCreatedPage},
            {Page::ResetCardNoPrinter, m_noPrinterPage},
            {Page::ResetCardSetupComplete, m_setupCompletePage},
            {Page::ResetCardManage, m_manageCardPage}};
}

void ResetCardFlow::enter()
{
    // Both flags and the location are set anew on each entry, so nothing from an earlier pass can
    // steer the location page.
    m_wasEPRCardCreated = false;
    m_safeLocation.clear();
    m_resetCard = m_window.wallet().getEmergencyResetCard();
    m_isEPRCardPresent = m_resetCard != nullptr;
    m_window.showPage(m_resetCard ? Page::ResetCardManage : Page::ResetCardMain);
}

void ResetCardFlow::leave()
{
    if (m_window.isManagingResetCard())
        m_window.stopModal();
    else
        m_window.showPage(Page::Main);
}

void ResetCardFlow::setUpPage(Page page)
{
    // The key and location labels are filled from the card at each call, because the location can
    // be edited between two visits. The category tree is built once, which also keeps the chosen
    // category.
    switch (page) {
    case Page::ResetCardChooseCategory:
        if (!m_categoryTree)
            setUpCategories();
        break;
    case Page::ResetCardNoPrinter:
        // The labels count from 1 and the accessors from 0, so Key1 shows key0(). The four strings
        // go into a single arg call, which replaces all markers in one pass; a percent sign within
        // a key cannot be taken for a marker.
        if (m_resetCard)
            m_noPrinterPage->ui.noPrinterKeysLabel->setText(
                QString("Key1:  %1\nKey2:  %2\nKey3:  %3\nKey4:  %4")
                    .arg(m_resetCard->key0(), m_resetCard->key1(), m_resetCard->key2(), m_resetCard->key3()));
        break;
    case Page::ResetCardSetupComplete: {
        const QString location = m_resetCard ? m_resetCard->paperCopyLocation() : QString();
        m_setupCompletePage->ui.setupCompleteLocationLabel->setText(location.isEmpty() ? tr("No Location Given.")
                                                                                       : location);
        break;
    }
    default: break;
    }
}

void ResetCardFlow::setUpCategories()
{
    WalletDatabaseFile& wallet = m_window.wallet();
    QTreeView* outline = m_chooseCategoryPage->ui.categoryOutline;
    m_categoryTree = new WalletTreeModel(wallet, this);
    m_categoriesOnly = new CategoriesOnly(this);
    m_categoriesOnly->setSourceModel(m_categoryTree);
    outline->setModel(m_categoriesOnly);
    outline->expandAll();
    // setModel gives the view a new selection model, so this connection has to follow it. It also
    // comes before setCurrentIndex below, so the first selection runs through the handler as well.
    connect(outline->selectionModel(), &QItemSelectionModel::currentChanged, this, [this](const QModelIndex& current) {
        const uint64_t id = current.data(WalletTreeModel::ObjectIdRole).toULongLong();
        // An id that gives no category leaves the previous choice in place.
        if (std::shared_ptr<CategoryObject> category = m_window.wallet().categoryWithID(id))
            m_eprCategory = category;
    });
    m_eprCategory = wallet.defaultCategory();
    // The new card needs a category to go into, so a wallet without a default one gets a new
    // category. While m_eprCategory is null, Next on the create-card page does nothing.
    if (!m_eprCategory) {
        WalletError error;
        if (!wallet.addNewCategoryWithName(tr("My Cards"), ~uint64_t(0), nullptr, &m_eprCategory, &error))
            m_window.presentError(error);
    }
    // The outline shows the filtered proxy, so the tree's index has to be mapped to the proxy's
    // before it can be made current.
    if (m_eprCategory)
        outline->setCurrentIndex(
            m_categoriesOnly->mapFromSource(m_categoryTree->indexOfObject(m_eprCategory->objectid())));
}

void ResetCardFlow::showSafeLocation(const QString& location)
{
    m_safeLocationPage->ui.safeLocationField->setText(location);
    m_window.showPage(Page::ResetCardSafeLocation);
}

void ResetCardFlow::pressedSafeLocationNextButton()
{
    m_safeLocation = m_safeLocationPage->ui.safeLocationField->text();
    // With a card at hand only its location changes, and the user returns to the page of that
    // path: the created page for a card made since enter, else the manage page. Without one the
    // text waits in m_safeLocation until the card is created. On a wallet without a card, the
    // first Next leads to the categories; once the card exists, Next leads back to the created
    // page.
    if (m_resetCard && (m_isEPRCardPresent || m_wasEPRCardCreated)) {
        m_resetCard->setPaperCopyLocation(m_safeLocation);
        m_window.showPage(m_wasEPRCardCreated ? Page::ResetCardCreated : Page::ResetCardManage);
        return;
    }
    m_window.showPage(Page::ResetCardChooseCategory);
}

// Follows the same flags as Next but does not read the field, so an edit is dropped on Back.
void ResetCardFlow::pressedSafeLocationBackButton()
{
    if (m_resetCard && m_isEPRCardPresent)
        m_window.showPage(Page::ResetCardManage);
    else if (m_wasEPRCardCreated)
        m_window.showPage(Page::ResetCardCreated);
    else
        m_window.showPage(Page::ResetCardMain);
}

void ResetCardFlow::pressedCreateCardNextButton()
{
    if (!m_eprCategory)
        return;
    const QString date = QLocale().toString(QDate::currentDate(), QLocale::ShortFormat);
    WalletError error;
    // The location typed two pages earlier goes into the card here, and the date is written in the
    // short format of the user's locale.
    std::shared_ptr<CardObject> card = m_window.wallet().createEmergencyResetCardWithCategory(
        m_eprCategory, date, m_safeLocation, QString::fromUtf8(kInstructions), &error);
    if (!card) {
        m_window.presentError(error);
        return;
    }
    addCardPicture(*card);
    // From here on the location page edits this card instead of leading to the making of another.
    // m_isEPRCardPresent stays false, so Back on the no-printer page returns to the created page.
    m_resetCard = card;
    m_wasEPRCardCreated = true;
    m_window.document()->updateEPRNotification();
    m_window.showPage(Page::ResetCardCreated);
}

// False covers both the absence of a remade card and the answer Later. m_resetCard is not set
// here; enter looks the card up when the pages are opened.
bool ResetCardFlow::offerRemadeCard()
{
    const std::shared_ptr<CardObject> card = m_window.wallet().takeRemadeEmergencyResetCard();
    if (!card)
        return false;
    addCardPicture(*card);
    m_window.document()->updateEPRNotification();
    // The password change is already done, so a wallet without a password now is one whose
    // password was just removed.
    const QString change = m_window.isNoPasswordWallet() ? tr("Removing the password") : tr("Setting the password");
    Alert offer = Alert::alertWithTitle(
        tr("Your Emergency Password Reset Key Card has new keys."),
        tr("%1 gave the wallet a new key, so the keys of its Emergency Password Reset Key Card were made again. The "
           "copy you printed or wrote down no longer works: print or write down the new card, and destroy the old "
           "copy.")
            .arg(change),
        tr("Print or Write Down Now"), tr("Later"));
    offer.parentWindow = &m_window;
    return offer.runModal() == Alert::firstButtonReturn;
}

void ResetCardFlow::addCardPicture(CardObject& card)
{
    // Without a picture the card still works: its keys are printed in full.
    const QImage code =
        QRCodeBuilder::buildQRCodeWithMessage(PasswordReset::sharedResetMgr().urlForPasswordResetWithCard(card));
    if (code.isNull())
        return;
    // The PNG is encoded in memory. buffer writes into png, which is declared first and so
    // outlives it.
    QByteArray png;
    QBuffer buffer(&png);
    if (!buffer.open(QIODevice::WriteOnly) || !code.save(&buffer, "PNG"))
        return;
    // The position is set only once the picture is in the card.
    if (card.embedPictureData(png, QStringLiteral("QRCode.png")))
        card.setPicturePosition(kPictureBottomRight);
}

void ResetCardFlow::pressedPrintCardButton()
{
    if (!m_resetCard)
        return;
    QPrinter printer(QPrinter::HighResolution);
    printer.setPageMargins(kPrintMargins, QPageLayout::Point);
    printer.setDocName(m_resetCard->name());
    QPrintDialog dialog(&printer, &m_window);
    // The dialog runs its own event loop, in which this object can be destroyed. self then turns
    // null and is tested before any member is used again.
    const QPointer<ResetCardFlow> self(this);
    if (!AppSeams::modalRunner().runModal(dialog) || !self)
        return;
    // The document can likewise be closed while the dialog is open, so it is fetched and tested
    // only now.
    WalletDocument* document = m_window.document();
    if (!document || document->isClosed())
        return;
    // The card as the wallet holds it now.
    const std::shared_ptr<WalletObject> current = m_window.wallet().objectWithID(m_resetCard->objectid());
    // Null when the object is gone or is no card. No view is made then, and the alert below
    // reports the failure.
    auto* card = dynamic_cast<CardObject*>(current.get());
    const PrintInfo info = printInfoOf(printer);
    const std::unique_ptr<PrintView> view =
        card
            ? document->printController().createPrintViewForCard(*card, PrintController::getPageRectFromPrintInfo(info))
            : nullptr;
    // view is tested first because printView is given the object it points to. On failure the user
    // stays on the same page and can try again; only a finished print leads to the setup-complete
    // page.
    if (!view || !printView(*view, printer, info)) {
        m_window.showAlert(tr("The card could not be printed."),
                           tr("The printer or the file to print to could not be opened."));
        return;
    }
    m_window.showPage(Page::ResetCardSetupComplete);
}

// The run of the window ends even when there is no card to select.
void ResetCardFlow::pressedViewCardButton()
{
    if (m_resetCard)
        m_window.document()->selectObject(m_resetCard->objectid());
    m_window.stopModal();
}

void ResetCardFlow::pressedDeleteCardButton()
{
    Alert question = Alert::alertWithTitle(
        tr("Are you sure you want to delete the Emergency Password Reset Key Card? If you delete this card, you won't "
           "be able to reset your password if you forget it."),
        QString(), tr("Yes"), tr("No"));
    question.parentWindow = &m_window;
    // firstButtonReturn stands for Yes, the first button given above. Any other answer leaves the
    // card alone.
    if (question.runModal() != Alert::firstButtonReturn || !m_resetCard)
        return;
    WalletDatabaseFile& wallet = m_window.wallet();
    // The card as the wallet's tree holds it now.
    std::shared_ptr<WalletObject> current = wallet.objectWithID(m_resetCard->objectid());
    auto* card = dynamic_cast<CardObject*>(current.get());
    WalletError error;
    if (!card || !wallet.deleteCard(*card, true, &error)) {
        m_window.presentError(error);
        return;
    }
    // Reached only after the card was deleted, so a failed delete leaves this setting as it was.
    // It is cleared before the document updates its notification.
    wallet.setDontNotifyIfNoResetKey(false);
    m_window.document()->updateEPRNotification();
    // The flow forgets the deleted card before it leaves, so its handlers see the state of a
    // wallet without one.
    m_resetCard.reset();
    m_safeLocation.clear();
    m_isEPRCardPresent = false;
    m_window.showAlert(tr("The Emergency Password Reset Key Card has been deleted."), QString());
    leave();
}
