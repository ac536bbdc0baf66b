/*
 * Keeps a face pane, a grid pane, a details list and the notes on the same card, and decides which
 * of the first two is in front. A selection is resolved by shownCard and passed on by selectCard
 * to the controllers; the pane is then chosen by selectCardViewTypeForSetting and switched by
 * selectCardViewType. Three numberings meet here: settings are segment tags, options are the
 * values stored in the wallet, and types are 0 or 1 for the pane. The setting changes through a
 * clicked segment or the observed wallet option, and each new card has it applied again.
 */
#include "cardui/CardViewController.h"

#include "appkit/UserPreferences.h"
#include "cardui/DetailsAndNotes.h"
#include "cardui/GridViewController.h"
#include "cardui/PictureView.h"
#include "walletmodel/CardObject.h"
#include "walletmodel/ModelKeys.h"
#include "walletmodel/WalletDatabaseFile.h"
#include "walletmodel/WalletModelConstants.h"

#include <QButtonGroup>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Cards of this type show in the grid whatever the setting.
constexpr uint32_t kNoteCardTypeId = 18;
// While this is unset, a new controller starts on the grid setting; once it is true, the wallet's
// option decides. It is a user preference, so it is not tied to one wallet.
const QString kFlexViewShouldBeHidden = QStringLiteral("FlexViewShouldBeHidden");

// The card a selected object shows: a shortcut's source when it can be found, else the card
// itself; none for a category.
std::shared_ptr<CardObject> shownCard(WalletDatabaseFile& wallet, WalletObject* object)
{
    if (!object || !object->isCard())
        return nullptr;
    auto* card = static_cast<CardObject*>(object);
    // The source is looked up among its parent's children by id; when no parent or matching card
    // turns up, the shortcut itself is shown. Only one step is followed, so a source that is
    // itself a shortcut is returned as it is.
    if (card->isShortcut() && card->sourceCardId() != 0) {
        if (WalletObject* parent = wallet.parentOfObjectWithID(card->sourceCardId()); parent && parent->children())
            for (const auto& child : *parent->children())
                if (child->objectid() == card->sourceCardId() && child->isCard())
                    return std::static_pointer_cast<CardObject>(child);
    }
    return std::static_pointer_cast<CardObject>(card->shared_from_this());
}

QToolButton* segment(const QString& text, const QString& objectName)
{
    auto* button = new QToolButton;
    button->setText(text);
    button->setObjectName(objectName);
    button->setCheckable(true);
    button->setAutoRaise(false);
    return button;
}

} // namespace

// A view with a parent belongs to that parent and is left alone. The QPointers become null when a
// window has already deleted its view, so it is not deleted twice.
CardViewController::ViewOwner::~ViewOwner()
{
    if (pane && !pane->parent())
        delete pane.data();
    if (control && !control->parent())
        delete control.data();
}

// Values other than 1 and 2 count as by card: a stored 7 gives setting 2, just as 0 does.
int CardViewController::settingForOption(uint32_t option)
{
    return option == 1 ? CardFaceSetting : option == 2 ? GridSetting : ByCardSetting;
}

uint32_t CardViewController::optionForSetting(int setting)
{
    return setting == CardFaceSetting ? 1 : setting == GridSetting ? 2 : 0;
}

// Members are initialised in the header's order, which this list relies on: m_views.control must
// exist before m_segments takes it as parent, and m_cardView before the layout controller borrows
// its layout view.
CardViewController::CardViewController(WalletDatabaseFile& wallet, FillgateService& fillgate)
    : m_wallet(wallet), m_views{new QWidget, new QWidget}, m_mainPanes(new QStackedWidget),
      m_facePanes(new QStackedWidget), m_cardView(new CardView), m_pictureView(new PictureView),
      m_segments(new QButtonGroup(m_views.control)), m_cardLayoutController(*m_cardView->cardLayoutView(), fillgate),
      m_gridController(std::make_unique<GridViewController>(wallet, fillgate))
{
    m_views.pane->setObjectName("cardPane");
    m_facePanes->setObjectName("cardViewContainer");
    m_pictureView->setObjectName("pictureCardImageView");
    m_facePanes->addWidget(m_cardView);
    m_facePanes->addWidget(m_pictureView);
    m_mainPanes->addWidget(m_facePanes);
    m_mainPanes->addWidget(m_gridController->containerView());

    auto* detailsAndNotes = new DetailsAndNotesContainerView;
    auto* details = new QWidget;
    auto* notes = new QWidget;
    detailsAndNotes->setPanes(details, notes);
    m_detailsController = std::make_unique<DetailsViewController>(details, fillgate);
    m_notesController = std::make_unique<NoteFieldViewController>(notes);

    auto* layout = new QVBoxLayout(m_views.pane);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    layout->addWidget(m_mainPanes, 3);
    layout->addWidget(detailsAndNotes, 2);

    m_views.control->setObjectName("cardDisplayTypeSegmentControl");
    auto* segments = new QHBoxLayout(m_views.control);
    segments->setContentsMargins(0, 0, 0, 0);
    segments->setSpacing(0);
    const auto tr = [](const char* text) { return QCoreApplication::translate("CardViewController", text); };
    const QList<QToolButton*> buttons{segment(tr("Card"), "cardFaceSegment"), segment(tr("Grid"), "gridSegment"),
                                      segment(tr("By Card"), "byCardSegment")};
    // The position in the list becomes the tag and must match the Setting enum: Grid is at 1,
    // which is GridSetting.
    for (int tag = 0; tag < buttons.size(); ++tag) {
        m_segments->addButton(buttons[tag], tag);
        segments->addWidget(buttons[tag]);
    }
    m_segments->setExclusive(true);
    // Only user clicks arrive here; the setChecked call in selectSegment does not emit idClicked,
    // so following the wallet's option causes no write back.
    QObject::connect(m_segments, &QButtonGroup::idClicked, m_views.control, [this](int id) { handleFlexView(id); });

    m_cardLayoutController.setWalletFile(&wallet);
    m_optionObservation = wallet.addObserver(WalletFileKeys::GlobalCardOptionViewType,
                                             [this](KeyValueObservable&, const std::string&, const KeyValueChange&) {
                                                 // Stored option 2, for example, becomes setting 1,
                                                 // which checks the Grid segment and brings the grid
                                                 // forward if the card's type allows it.
                                                 m_cardViewSetting =
                                                     settingForOption(m_wallet.globalCardOptionViewType());
                                                 selectSegment(m_cardViewSetting);
                                                 UserPreferences::setValue(kFlexViewShouldBeHidden, true);
                                                 selectCardViewTypeForSetting(m_cardViewSetting);
                                             });
    m_cardViewSetting = UserPreferences::boolValue(kFlexViewShouldBeHidden)
                            ? settingForOption(wallet.globalCardOptionViewType())
                            : GridSetting;
    selectSegment(m_cardViewSetting);
    // No card is selected yet, so this puts the face pane in front even for the grid setting; the
    // setting takes effect with the first card.
    selectCardViewTypeForSetting(m_cardViewSetting);
}

CardViewController::~CardViewController()
{
    // Observations end before the controllers let go of the card and the wallet, so that no change
    // callback works on a partly released state.
    m_optionObservation.cancel();
    m_cardObservations.clear();
    m_cardLayoutController.selectCard(nullptr);
    m_cardLayoutController.setWalletFile(nullptr);
    m_gridController->selectCard(nullptr);
    m_detailsController->selectCard(nullptr);
    m_notesController->selectCard(nullptr);
}

QWidget* CardViewController::cardViewContainer() const { return m_facePanes; }

QWidget* CardViewController::flexViewContainerView() const { return m_gridController->containerView(); }

void CardViewController::selectSegment(int setting)
{
    if (QAbstractButton* button = m_segments->button(setting))
        button->setChecked(true);
}

void CardViewController::showWalletObject(WalletObject* object) { selectCard(shownCard(m_wallet, object)); }

void CardViewController::selectCard(const std::shared_ptr<CardObject>& card)
{
    m_cardObservations.clear();
    m_card = card;
    if (card) {
        m_cardObservations.push_back(card->addObserver(
            CardKeys::AllProps, [this](KeyValueObservable&, const std::string&, const KeyValueChange&) {
                // The face follows the card through its own controller.
                if (m_card && m_card->cardType() == kPictureCardType)
                    refreshView();
            }));
        // This can change the pane only under the by-card setting; with the other two the card's
        // flag is not consulted and the same type results.
        m_cardObservations.push_back(card->addObserver(
            CardKeys::UsesFlexView, [this](KeyValueObservable&, const std::string&, const KeyValueChange&) {
                selectCardViewTypeForSetting(m_cardViewSetting);
            }));
    }
    // The layout controller needs the new card before updatePictureView runs, because the picture
    // is fetched from it.
    m_cardLayoutController.selectCard(card);
    m_gridController->selectCard(card);
    m_detailsController->selectCard(card);
    m_notesController->selectCard(card);
    updatePictureView();
    selectCardViewTypeForSetting(m_cardViewSetting);
}

void CardViewController::refreshView()
{
    m_cardLayoutController.refreshView();
    updatePictureView();
}

// Switches only between the two pages inside the face pane; whether that pane or the grid is in
// front is left to selectCardViewType.
void CardViewController::updatePictureView()
{
    if (m_card && m_card->cardType() == kPictureCardType) {
        QImage picture = m_cardLayoutController.cardPictureImage();
        if (picture.isNull())
            picture = QImage(QStringLiteral(":/bundle/NoImageSelected.png"));
        // One point per pixel, whatever resolution the picture states.
        picture.setDevicePixelRatio(1.0);
        m_pictureView->setImage(picture);
        m_facePanes->setCurrentWidget(m_pictureView);
    } else {
        m_pictureView->setImage(QImage());
        m_facePanes->setCurrentWidget(m_cardView);
    }
}

// The view switches before the wallet is written, so it does not depend on the write succeeding.
// An observer run caused by the write arrives at the same setting: By Card is 2, stores option 0,
// and 0 maps back to 2.
void CardViewController::handleFlexView(int setting)
{
    m_cardViewSetting = setting;
    selectCardViewTypeForSetting(setting);
    const uint32_t option = optionForSetting(setting);
    if (m_wallet.globalCardOptionViewType() != option)
        m_wallet.setGlobalCardOptionViewType(option);
    UserPreferences::setValue(kFlexViewShouldBeHidden, true);
}

// The card's type outranks the setting: a note card goes to the grid even under Card, and a
// picture card stays on the face pane even under Grid. For other cards, GridSetting gives 1,
// ByCardSetting asks the card, and CardFaceSetting matches no branch and keeps 0.
void CardViewController::selectCardViewTypeForSetting(int setting)
{
    if (setting > ByCardSetting)
        setting = CardFaceSetting;
    int type = 0;
    if (!m_card)
        type = 0;
    else if (m_card->cardType() == kNoteCardTypeId)
        type = 1;
    else if (m_card->cardType() == kPictureCardType)
        type = 0;
    else if (setting == GridSetting)
        type = 1;
    else if (setting == ByCardSetting)
        type = m_card->usesFlexView() ? 1 : 0;
    selectCardViewType(type);
}

void CardViewController::selectCardViewType(int type)
{
    m_mainPanes->setCurrentWidget(type == 1 ? m_gridController->containerView() : m_facePanes);
    // Runs each time the grid is chosen, even if it was already in front, so a newly selected card
    // also passes through here.
    if (type == 1)
        m_gridController->bringUpToDate();
}
