/*
 * Splits an area into field rows above and notes below, and keeps both on the selected card. The
 * container only divides the height; each controller fills the widget it was given, observes one
 * key of its card and refreshes when that key changes. Selecting a card replaces the observation,
 * sets the pane's visibility and refreshes, while selecting null hides the pane and empties it.
 * The two controllers do not know each other, so one pane can be hidden while the other stays.
 */
#include "cardui/DetailsAndNotes.h"

#include "cardui/FieldRowTable.h"
#include "walletmodel/CardObject.h"
#include "walletmodel/ModelKeys.h"
#include "walletmodel/WalletModelConstants.h"

#include <QCoreApplication>
#include <QLabel>
#include <QTextEdit>
#include <QVBoxLayout>

namespace {

constexpr uint32_t kNoteCardType = 18;

// A pane's caption: bold 13 points, secondary text colour, vertically centred.
QLabel* caption(const QString& text, const QString& objectName)
{
    auto* label = new QLabel(text);
    label->setObjectName(objectName);
    QFont font = GridCellController::textFont();
    font.setBold(true);
    label->setFont(font);
    label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    label->setForegroundRole(QPalette::PlaceholderText);
    label->setContentsMargins(6, 2, 6, 2);
    return label;
}

} // namespace

DetailsAndNotesContainerView::DetailsAndNotesContainerView(QWidget* parent) : QWidget(parent)
{
    setObjectName("detailsAndNotesContainerView");
}

// The container becomes the Qt parent, and so the owner, of both panes. No geometry is set here;
// the panes get their places at the next resize event.
void DetailsAndNotesContainerView::setPanes(QWidget* details, QWidget* notes)
{
    m_details = details;
    m_notes = notes;
    details->setParent(this);
    notes->setParent(this);
}

void DetailsAndNotesContainerView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    const int height = this->height();
    // Rounding down gives both panes equal heights with one free pixel row between them. At height
    // 201, half is 100: details cover rows 0 to 99 and notes 101 to 200. At height 200, details
    // start at -1 and notes at 100, which leaves row 99 free.
    const int half = height / 2;
    if (m_details)
        m_details->setGeometry(0, height - 2 * half - 1, width(), half);
    if (m_notes)
        m_notes->setGeometry(0, height - half, width(), half);
}

DetailsViewController::DetailsViewController(QWidget* container, FillgateService& fillgate)
    : m_container(container), m_table(new FieldRowTable(FieldRowDelegate::Style::Details)), m_fillgate(fillgate)
{
    m_container->setObjectName("detailsContainerView");
    m_table->setObjectName("detailsTableView");
    auto* layout = new QVBoxLayout(m_container);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(caption(QCoreApplication::translate("DetailsViewController", "Details"), "detailsTextField"));
    layout->addWidget(m_table, 1);
}

DetailsViewController::~DetailsViewController() { m_fieldsObservation.cancel(); }

const GridRows& DetailsViewController::tableValues() const { return m_table->rowModel().rows(); }

void DetailsViewController::selectCard(const std::shared_ptr<CardObject>& card)
{
    // Cancelled first, because the assignment to m_card may drop the last reference to the card
    // being observed.
    m_fieldsObservation.cancel();
    m_card = card;
    m_container->setVisible(card && card->cardType() != kPictureCardType);
    if (card)
        m_fieldsObservation = card->addObserver(CardKeys::FieldList, [this](KeyValueObservable&, const std::string&,
                                                                            const KeyValueChange&) { refreshView(); });
    // Runs for null too, so that the table does not keep the previous card's rows.
    refreshView();
}

void DetailsViewController::refreshView()
{
    // The whole list is rebuilt on each change, so a field that was filled or emptied enters or
    // leaves the table without separate handling.
    m_table->setRows(
        m_card ? cellControllerListForFields(m_card, m_card->detailFieldListIncludingEmptyFields(false), m_fillgate)
               : GridRows());
}

NoteFieldViewController::NoteFieldViewController(QWidget* container) : m_container(container), m_textView(new QTextEdit)
{
    m_container->setObjectName("notesContainerView");
    m_textView->setObjectName("noteFieldTextView");
    m_textView->setReadOnly(true);
    m_textView->setFont(GridCellController::textFont());
    auto* layout = new QVBoxLayout(m_container);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(caption(QCoreApplication::translate("NoteFieldViewController", "Notes"), "noteStaticTextField"));
    layout->addWidget(m_textView, 1);
}

NoteFieldViewController::~NoteFieldViewController() { m_notesObservation.cancel(); }

void NoteFieldViewController::selectCard(const std::shared_ptr<CardObject>& card)
{
    m_notesObservation.cancel();
    m_card = card;
    // A note card hides this pane, yet its notes are still observed and loaded.
    m_container->setVisible(card && card->cardType() != kNoteCardType);
    if (card)
        m_notesObservation = card->addObserver(
            CardKeys::Notes, [this](KeyValueObservable&, const std::string&, const KeyValueChange&) { refreshView(); });
    refreshView();
}

void NoteFieldViewController::refreshView()
{
    // Plain text keeps any markup in the notes visible as typed instead of having it interpreted.
    if (m_card)
        m_textView->setPlainText(m_card->notes());
    else
        m_textView->clear();
}
