#pragma once
#include "base/qt/ObservationToken.h"
#include "cardui/CardLayoutController.h"
#include "cardui/CardLayoutView.h"

#include <QPointer>
#include <QStackedWidget>

#include <memory>

class CardObject;
class QLabel;
class QStackedWidget;
class WalletDatabaseFile;
class WalletObject;

// The card face part of a wallet window's card column: follows the tree's selection (a shortcut
// shows the card it points to, a category clears the face) and shows the card's face, or a
// picture card's picture.
class CardViewController {
public:
    explicit CardViewController(WalletDatabaseFile& wallet);
    ~CardViewController();
    CardViewController(const CardViewController&) = delete;
    CardViewController& operator=(const CardViewController&) = delete;

    QWidget* widget() const { return m_views.stack; }
    CardLayoutView& layoutView() const { return *m_cardView->cardLayoutView(); }
    CardLayoutController& cardLayoutController() { return m_cardLayoutController; }
    const std::shared_ptr<CardObject>& cardObject() const { return m_card; }

    // The tree's selection changed.
    void showWalletObject(WalletObject* object);
    void selectCard(const std::shared_ptr<CardObject>& card);
    // The shown card's appearance changed.
    void refreshView();
    void updatePictureView();

private:
    WalletDatabaseFile& m_wallet;
    // Deletes the views when no window took them, after the controllers that use them are gone.
    struct ViewOwner {
        QPointer<QStackedWidget> stack;
        ~ViewOwner()
        {
            if (stack && !stack->parent())
                delete stack.data();
        }
    } m_views;
    CardView* m_cardView;
    QLabel* m_pictureView;
    CardLayoutController m_cardLayoutController;
    std::shared_ptr<CardObject> m_card;
    ObservationToken m_cardObservation;
};
