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
// text in a read-only text view instead; an empty picture view for a picture card.
class GridViewController {
public:
    GridViewController(WalletDatabaseFile& wallet, FillgateService& fillgate);
    ~GridViewController();
    GridViewController(const GridViewController&) = delete;
    GridViewController& operator=(const GridViewController&) = delete;

    QWidget* containerView() const { return m_container; }
    FieldRowTable& tableView() const { return *m_table; }
    QTextEdit& notesView() const { return *m_notesView; }
    GridHeaderView& headerView() const { return *m_headerView; }
    QLabel& iconView() const { return *m_iconView; }
    PictureView* pictureView() const { return m_pictureView; }
    const GridRows& tableValues() const;

    void selectCard(const std::shared_ptr<CardObject>& card);
    const std::shared_ptr<CardObject>& cardObject() const { return m_card; }
    // Rebuilds the rows from the card.
    void refreshView();
    void showIcon();

private:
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
};
