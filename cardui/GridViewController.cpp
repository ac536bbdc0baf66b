/*
 * Shows the selected card on one of three stacked pages: field rows, note text or a picture.
 * selectCard drops the old card's observers, picks the page, observes the new card and then
 * refreshes. A refresh rebuilds at once when the pane is current, and otherwise only marks it
 * stale. The view accessors and tableValues call bringUpToDate first, so callers that read through
 * them get content that matches the card.
 */
#include "cardui/GridViewController.h"

#include "cardui/CardAppearance.h"
#include "cardui/FieldRowTable.h"
#include "cardui/GridHeaderView.h"
#include "cardui/IconList.h"
#include "cardui/PictureView.h"
#include "walletmodel/CardField.h"
#include "walletmodel/CardObject.h"
#include "walletmodel/ModelKeys.h"
#include "walletmodel/WalletModelConstants.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QStackedWidget>
#include <QTextEdit>
#include <QVBoxLayout>

namespace {

constexpr uint32_t kNoteCardType = 18;

} // namespace

GridViewController::GridViewController(WalletDatabaseFile& wallet, FillgateService& fillgate)
    : m_wallet(wallet), m_fillgate(fillgate), m_container(new QWidget), m_headerView(new GridHeaderView),
      m_iconView(new QLabel), m_pages(new QStackedWidget), m_table(new FieldRowTable(FieldRowDelegate::Style::Grid)),
      m_notesView(new QTextEdit), m_pictureView(new PictureView)
{
    m_container->setObjectName("flexViewContainerView");
    m_container->setAutoFillBackground(true);
    m_container->setBackgroundRole(QPalette::Button);
    m_headerView->setObjectName("gridHeaderView");
    m_iconView->setObjectName("gridIconView");
    // The fixed size matches the 32 × 32 pictures that IconList scales its large icons to.
    m_iconView->setFixedSize(32, 32);
    m_table->setObjectName("flexViewTableView");
    m_notesView->setObjectName("noteCardNotesView");
    m_notesView->setReadOnly(true);
    QFont notesFont = GridCellController::textFont();
    m_notesView->setFont(notesFont);
    m_pictureView->setObjectName("gridPictureView");
    m_pages->addWidget(m_table);
    m_pages->addWidget(m_notesView);
    m_pages->addWidget(m_pictureView);

    auto* title = new QHBoxLayout;
    title->setContentsMargins(8, 4, 8, 4);
    title->addWidget(m_iconView);
    title->addWidget(m_headerView, 1);
    // The container owns this layout, and adding widgets to it, directly or through the title
    // layout, makes them children of the container. The raw widget pointers are therefore valid
    // only as long as the container lives.
    auto* layout = new QVBoxLayout(m_container);
    layout->setContentsMargins(1, 1, 1, 1);
    layout->setSpacing(0);
    layout->addLayout(title);
    layout->addWidget(m_pages, 1);
}

GridViewController::~GridViewController()
{
    // The observers' reactions capture this and touch the widgets, so they go before the container
    // is deleted.
    m_cardObservations.clear();
    // The QPointer is null if a parent has already deleted the container, and a container that
    // still has a parent is left for that parent to delete.
    if (m_container && !m_container->parent())
        delete m_container.data();
}

FieldRowTable& GridViewController::tableView()
{
    bringUpToDate();
    return *m_table;
}

QTextEdit& GridViewController::notesView()
{
    bringUpToDate();
    return *m_notesView;
}

GridHeaderView& GridViewController::headerView()
{
    bringUpToDate();
    return *m_headerView;
}

QLabel& GridViewController::iconView()
{
    bringUpToDate();
    return *m_iconView;
}

PictureView* GridViewController::pictureView()
{
    bringUpToDate();
    return m_pictureView;
}

const GridRows& GridViewController::tableValues()
{
    bringUpToDate();
    return m_table->rowModel().rows();
}

// The test stops at the parent, so a hidden window around an otherwise current pane does not count
// as hiding it.
bool GridViewController::isHidden() const
{
    // A page behind another in its owner's stack; a pane of its own (no owner) is always current.
    return m_container && m_container->parentWidget() && !m_container->isVisibleTo(m_container->parentWidget());
}

void GridViewController::bringUpToDate()
{
    if (m_stale)
        rebuild();
}

void GridViewController::selectCard(const std::shared_ptr<CardObject>& card)
{
    // Without this, changes to the previous card would go on refreshing a pane that shows another
    // one.
    m_cardObservations.clear();
    m_card = card;
    if (card) {
        createViewForCardType(card->cardType());
        // Each token is kept in m_cardObservations, so the observation lasts until the next
        // selection or the destructor.
        const auto observe = [this](const char* key, auto reaction) {
            m_cardObservations.push_back(m_card->addObserver(
                key, [reaction](KeyValueObservable&, const std::string&, const KeyValueChange&) { reaction(); }));
        };
        observe(CardKeys::FieldList, [this] { refreshView(); });
        // A new icon touches only the title bar, so the rows, and any mask a click has lifted, are
        // left alone.
        observe(CardKeys::Icon, [this] { showIcon(); });
        observe(CardKeys::Picture, [this] { refreshView(); });
        observe(CardKeys::Notes, [this] { refreshView(); });
    }
    refreshView();
}

void GridViewController::createViewForCardType(uint32_t cardType)
{
    if (cardType == kPictureCardType) {
        // Empties the view so that the picture of an earlier card does not stay on screen.
        m_pictureView->setImage(QImage());
        m_pages->setCurrentWidget(m_pictureView);
    } else if (cardType == kNoteCardType) {
        m_pages->setCurrentWidget(m_notesView);
    } else {
        m_pages->setCurrentWidget(m_table);
    }
}

void GridViewController::showIcon()
{
    const std::optional<WalletIcon> icon = m_card ? m_card->icon() : std::nullopt;
    m_iconView->setPixmap(icon ? QPixmap::fromImage(IconList::sharedIconList().getImageForIcon(*icon)) : QPixmap());
}

void GridViewController::refreshView()
{
    if (isHidden()) {
        // The rows hold their card: none is kept past its selection.
        if (!m_table->rowModel().rows().empty())
            m_table->setRows({});
        // Any number of changes while hidden end in one rebuild: paging past five cards builds
        // rows only for the one selected when the pane is next read or shown.
        m_stale = true;
        return;
    }
    rebuild();
}

void GridViewController::rebuild()
{
    // Cleared before the work starts, so a call to bringUpToDate during the rebuild would not
    // start a second one.
    m_stale = false;
    m_headerView->setText(m_card ? m_card->name() : QString());
    showIcon();
    // Emptied before the early returns below, so that a note card, a picture card or no card
    // leaves no rows holding the card shown before.
    m_table->setRows({});
    if (!m_card)
        return;
    if (m_card->cardType() == kNoteCardType) {
        const std::shared_ptr<CardField> text = m_card->fieldById(CardAppearance::kNoteTextFieldId);
        // A note card without its text field shows an empty page, not the text of the previous
        // note.
        m_notesView->setPlainText(text ? text->stringValue() : QString());
        m_notesView->moveCursor(QTextCursor::Start);
        return;
    }
    if (m_card->cardType() == kPictureCardType)
        return;
    GridRows rows =
        cellControllerListForFields(m_card, m_card->cardFaceFieldListIncludingEmptyFields(false), m_fillgate);
    const GridRows details =
        cellControllerListForFields(m_card, m_card->detailFieldListIncludingEmptyFields(false), m_fillgate);
    // The order is face fields, details, then notes. With three face fields, two details and some
    // notes there are seven rows, the "Notes" header at index 5 and the text at index 6.
    rows.insert(rows.end(), details.begin(), details.end());
    if (!m_card->notes().isEmpty()) {
        rows.push_back(std::make_shared<GridSectionHeaderController>(
            m_card, QCoreApplication::translate("GridViewController", "Notes"), QStringLiteral("NoteWithHeader16")));
        rows.push_back(std::make_shared<GridNotesController>(m_card));
    }
    // The finished list is handed over in one call, so the table never holds a half-built set of
    // rows.
    m_table->setRows(std::move(rows));
}
