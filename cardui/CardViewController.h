#pragma once
#include "base/qt/ObservationToken.h"
#include "cardui/CardLayoutController.h"
#include "cardui/CardLayoutView.h"

#include <QPointer>

#include <memory>
#include <vector>

class CardObject;
class DetailsAndNotesContainerView;
class DetailsViewController;
class FillgateService;
class GridViewController;
class NoteFieldViewController;
class PictureView;
class QButtonGroup;
class QStackedWidget;
class QWidget;
class WalletDatabaseFile;
class WalletObject;

// The card pane of a wallet window: follows the tree's selection (a shortcut shows the card it
// points to, a category clears the views) and shows the card as its face or as the grid, with
// the details and notes below; a picture card as its picture. The three-segment display-type
// control (card face, grid, by card) and the wallet's option "globalCardOptionViewType" move
// together.
class CardViewController {
public:
    enum Setting { CardFaceSetting = 0, GridSetting = 1, ByCardSetting = 2 };

    // Links on the face and in the rows open through Fillgate where they are log-in links.
    CardViewController(WalletDatabaseFile& wallet, FillgateService& fillgate);
    ~CardViewController();
    CardViewController(const CardViewController&) = delete;
    CardViewController& operator=(const CardViewController&) = delete;

    // The option of a setting and the other way round: 0 ↔ 1, 1 ↔ 2, 2 ↔ 0.
    static int settingForOption(uint32_t option);
    static uint32_t optionForSetting(int setting);

    QWidget* widget() const { return m_views.pane; }
    // The display-type control, for the window's status bar.
    QWidget* displayTypeControl() const { return m_views.control; }
    CardLayoutView& layoutView() const { return *m_cardView->cardLayoutView(); }
    CardLayoutController& cardLayoutController() { return m_cardLayoutController; }
    GridViewController& gridController() const { return *m_gridController; }
    DetailsViewController& detailsViewController() const { return *m_detailsController; }
    NoteFieldViewController& noteFieldViewController() const { return *m_notesController; }
    PictureView& pictureView() const { return *m_pictureView; }
    QWidget* cardViewContainer() const;
    QWidget* flexViewContainerView() const;
    const std::shared_ptr<CardObject>& cardObject() const { return m_card; }
    int cardViewSetting() const { return m_cardViewSetting; }

    // The tree's selection changed.
    void showWalletObject(WalletObject* object);
    void selectCard(const std::shared_ptr<CardObject>& card);
    // The shown card's appearance changed.
    void refreshView();
    void updatePictureView();
    // The user chose a segment of the control.
    void handleFlexView(int setting);
    void selectCardViewTypeForSetting(int setting);
    // 0 the card face, 1 the grid.
    void selectCardViewType(int type);

private:
    void selectSegment(int setting);

    WalletDatabaseFile& m_wallet;
    // Deletes the views when no window took them, after the controllers that use them are gone.
    struct ViewOwner {
        QPointer<QWidget> pane;
        QPointer<QWidget> control;
        ~ViewOwner();
    } m_views;
    QStackedWidget* m_mainPanes;
    QStackedWidget* m_facePanes;
    CardView* m_cardView;
    PictureView* m_pictureView;
    QButtonGroup* m_segments;
    CardLayoutController m_cardLayoutController;
    std::unique_ptr<GridViewController> m_gridController;
    std::unique_ptr<DetailsViewController> m_detailsController;
    std::unique_ptr<NoteFieldViewController> m_notesController;
    std::shared_ptr<CardObject> m_card;
    int m_cardViewSetting = ByCardSetting;
    std::vector<ObservationToken> m_cardObservations;
    ObservationToken m_optionObservation;
};
