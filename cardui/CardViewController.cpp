#include "cardui/CardViewController.h"

#include "walletmodel/CardObject.h"
#include "walletmodel/ModelKeys.h"
#include "walletmodel/WalletDatabaseFile.h"

#include <QLabel>
#include <QStackedWidget>

namespace {

constexpr uint32_t kPictureCard = 20;

// The card a selected object shows: a shortcut's source when it can be found, else the card
// itself; none for a category.
std::shared_ptr<CardObject> shownCard(WalletDatabaseFile& wallet, WalletObject* object)
{
    if (!object || !object->isCard())
        return nullptr;
    auto* card = static_cast<CardObject*>(object);
    if (card->isShortcut() && card->sourceCardId() != 0) {
        if (WalletObject* parent = wallet.parentOfObjectWithID(card->sourceCardId()); parent && parent->children())
            for (const auto& child : *parent->children())
                if (child->objectid() == card->sourceCardId() && child->isCard())
                    return std::static_pointer_cast<CardObject>(child);
    }
    return std::static_pointer_cast<CardObject>(card->shared_from_this());
}

} // namespace

CardViewController::CardViewController(WalletDatabaseFile& wallet)
    : m_wallet(wallet), m_views{new QStackedWidget}, m_cardView(new CardView), m_pictureView(new QLabel),
      m_cardLayoutController(*m_cardView->cardLayoutView())
{
    m_views.stack->setObjectName(QStringLiteral("cardViewContainer"));
    m_pictureView->setObjectName(QStringLiteral("pictureCardImageView"));
    m_pictureView->setAlignment(Qt::AlignCenter);
    m_views.stack->addWidget(m_cardView);
    m_views.stack->addWidget(m_pictureView);
    m_cardLayoutController.setWalletFile(&wallet);
}

CardViewController::~CardViewController()
{
    m_cardObservation.cancel();
    m_cardLayoutController.selectCard(nullptr);
    m_cardLayoutController.setWalletFile(nullptr);
}

void CardViewController::showWalletObject(WalletObject* object) { selectCard(shownCard(m_wallet, object)); }

void CardViewController::selectCard(const std::shared_ptr<CardObject>& card)
{
    m_cardObservation.cancel();
    m_card = card;
    if (card)
        m_cardObservation = card->addObserver(CardKeys::AllProps,
                                              [this](KeyValueObservable&, const std::string&, const KeyValueChange&) {
                                                  if (m_card && m_card->cardType() == kPictureCard) {
                                                      refreshView();
                                                  } else {
                                                      layoutView().reloadData();
                                                      layoutView().update();
                                                  }
                                              });
    m_cardLayoutController.selectCard(card);
    updatePictureView();
}

void CardViewController::refreshView()
{
    m_cardLayoutController.refreshView();
    updatePictureView();
}

void CardViewController::updatePictureView()
{
    if (m_card && m_card->cardType() == kPictureCard) {
        // One point per pixel, whatever resolution the picture file states.
        QImage picture = m_cardLayoutController.cardPictureImage();
        picture.setDevicePixelRatio(1.0);
        if (picture.isNull()) {
            m_pictureView->setText(QObject::tr("No Image Selected"));
        } else {
            m_pictureView->setPixmap(QPixmap::fromImage(picture));
        }
        m_views.stack->setCurrentWidget(m_pictureView);
    } else {
        m_pictureView->clear();
        m_views.stack->setCurrentWidget(m_cardView);
    }
}
