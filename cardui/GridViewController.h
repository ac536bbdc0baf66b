#pragma once
#include "base/qt/ObservationToken.h"
#include "cardui/GridCellController.h"

#include <QPointer>

#include <memory>
#include <vector>

class CardObject;
class FieldRowTable;
class FillgateService;
class GridHeaderView;
class PictureView;
class QLabel;
class QStackedWidget;
class QTextEdit;
class QWidget;
class WalletDatabaseFile;

// The grid pane: a title bar with the card's name and icon over one row per filled field (the
// face's fields, then the detail fields, then the notes under a "Notes" header); a note card's
// text in a read-only text view instead; an empty picture view for a picture card. While the pane
// is hidden behind the card face, a new card or a change is shown only once the pane is shown or
// read: paging through cards pays for the visible pane alone.
class GridViewController {
public:
    GridViewController(WalletDatabaseFile& wallet, FillgateService& fillgate);
    ~GridViewController();
    GridViewController(const GridViewController&) = delete;
    GridViewController& operator=(const GridViewController&) = delete;

    QWidget* containerView() const { return m_container; }
    FieldRowTable& tableView();
    QTextEdit& notesView();
    GridHeaderView& headerView();
    QLabel& iconView();
    PictureView* pictureView();
    const GridRows& tableValues();

    void selectCard(const std::shared_ptr<CardObject>& card);
    const std::shared_ptr<CardObject>& cardObject() const { return m_card; }
    // Rebuilds the rows from the card, now or, while the pane is hidden, once it shows.
    void refreshView();
    void showIcon();
    // Shows what changed while the pane was hidden; its owner calls it when it shows the pane.
    void bringUpToDate();

private:
    bool isHidden() const;
    void rebuild();
    void createViewForCardType(uint32_t cardType);

    WalletDatabaseFile& m_wallet;
    FillgateService& m_fillgate;
    QPointer<QWidget> m_container;
    GridHeaderView* m_headerView;
    QLabel* m_iconView;
    QStackedWidget* m_pages;
    FieldRowTable* m_table;
    QTextEdit* m_notesView;
    PictureView* m_pictureView;
    std::shared_ptr<CardObject> m_card;
    std::vector<ObservationToken> m_cardObservations;
    // What the pane shows is older than the card.
    bool m_stale = false;
};
