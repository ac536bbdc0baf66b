/*
 * Swaps a wallet's tree for a list of matching cards as text is typed into a search field. Each
 * edit or Return goes to performSearch, which first offers the text to the maintenance commands
 * and then, unless told to stop, fills the results model and selects the first hit. Selecting a
 * hit passes its card to the document. The page the stack shows is the sole record of whether a
 * search is on, and while it is, removed tree rows queue a fresh one.
 */
#include "app/search/SearchController.h"

#include "app/WalletDocument.h"
#include "app/maintenance/MaintenanceCommands.h"
#include "app/search/SearchResultsModel.h"
#include "appkit/widgets/ImageAndSubtitleDelegate.h"
#include "appkit/widgets/LongListView.h"
#include "walletmodel/CardObject.h"

#include <QAction>
#include <QLineEdit>
#include <QListView>
#include <QStackedWidget>
#include <QTimer>
#include <QTreeView>
#include <QVBoxLayout>

#include <malloc.h>

SearchController::SearchController(WalletDocument& document, QTreeView& tree, CrashReporterService& crashReporter,
                                   SyncWindowsService& syncWindows, QObject* parent)
    : QObject(parent), m_document(document), m_tree(tree), m_crashReporter(crashReporter), m_syncWindows(syncWindows)
{
    m_column = new QWidget;
    m_column->setObjectName("navigationViewPane");
    auto* layout = new QVBoxLayout(m_column);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    m_searchField = new QLineEdit(m_column);
    m_searchField->setObjectName("searchField");
    m_searchField->setPlaceholderText(tr("Search"));
    m_searchField->setClearButtonEnabled(true);
    layout->addWidget(m_searchField);

    m_holders = new QStackedWidget(m_column);
    m_holders->setObjectName("navigationHolders");
    // The stack takes the tree over as its child. The first page added is also the current one, so
    // isSearching() starts out false.
    m_holders->addWidget(&tree);
    m_resultsView = new LongListView<QListView>(m_holders);
    m_resultsView->setObjectName("searchResultsTable");
    m_results = new SearchResultsModel(this);
    m_resultsView->setModel(m_results);
    m_resultsView->setItemDelegate(new ImageAndSubtitleDelegate(m_resultsView));
    m_resultsView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_resultsView->setSelectionMode(QAbstractItemView::SingleSelection);
    m_resultsView->setUniformItemSizes(true);
    m_holders->addWidget(m_resultsView);
    layout->addWidget(m_holders, 1);

    m_cardInList = new QAction(tr("Go to Card in List"), m_resultsView);
    m_cardInList->setObjectName("cardInListAction");
    m_cardInList->setEnabled(false);
    m_resultsView->addAction(m_cardInList);
    m_resultsView->setContextMenuPolicy(Qt::ActionsContextMenu);

    // Escape ends the search, a maintenance command's too: the field empties and the tree returns.
    auto* endSearch = new QAction(tr("End Search"), m_searchField);
    endSearch->setObjectName("endSearchAction");
    endSearch->setShortcut(Qt::Key_Escape);
    endSearch->setShortcutContext(Qt::WidgetShortcut);
    m_searchField->addAction(endSearch);
    connect(endSearch, &QAction::triggered, m_searchField, &QLineEdit::clear);

    connect(m_searchField, &QLineEdit::textChanged, this, &SearchController::performSearch);
    connect(m_searchField, &QLineEdit::returnPressed, this, &SearchController::performSearch);
    // setModel above gave the view a new selection model, so this connection has to come after it.
    connect(m_resultsView->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &SearchController::resultSelectionChanged);
    connect(m_cardInList, &QAction::triggered, this, &SearchController::gotoCardInList);
    // A card that left the tree (deleted, or the tree rebuilt) must not stay in the results.
    connect(tree.model(), &QAbstractItemModel::rowsRemoved, this, &SearchController::scheduleSearchAfterRemoval);
    // Both signals come from the model the tree has now, so the tree needs its model before this
    // constructor runs.
    connect(tree.model(), &QAbstractItemModel::modelReset, this, &SearchController::scheduleSearchAfterRemoval);
}

SearchController::~SearchController() = default;

bool SearchController::isSearching() const { return m_holders->currentWidget() == m_resultsView; }

void SearchController::performSearch()
{
    // A copy, so the command and the search after it see the same text even if the field is edited
    // meanwhile.
    const QString text = m_searchField->text();
    if (text.isEmpty()) {
        if (!m_results->results().isEmpty()) {
            m_results->clear();
            // The rows of a search of thousands of cards go back to the system, not only to the
            // allocator's free lists.
            malloc_trim(0);
        }
        m_cardInList->setEnabled(false);
        toggleWalletAndSearchResults(false);
        return;
    }
    // Switched before the command runs, so isSearching() is already true inside its event loop.
    toggleWalletAndSearchResults(true);
    // A command's alert or window runs an event loop, in which the wallet may close.
    const QPointer<SearchController> alive(this);
    const MaintenanceCommands::Ending ending =
        MaintenanceCommands::run(text, {m_document, m_crashReporter, m_syncWindows});
    // The pointer is tested first, since not even m_document may be read once the controller is
    // gone.
    if (!alive || ending == MaintenanceCommands::Ending::Stop || m_document.isClosed())
        return;
    searchFor(text);
}

void SearchController::searchFor(const QString& text)
{
    m_resultsView->selectionModel()->clearSelection();
    WalletDatabaseFile& wallet = m_document.walletFile();
    m_results->setResults(wallet, CardSearch::findCardsInWallet(wallet, text, true));
    const bool found = m_results->rowCount() > 0;
    m_cardInList->setEnabled(found);
    // In single selection mode this also selects row 0, so resultSelectionChanged runs and the
    // first card is chosen without a click. With no hits, the document's selected object is left
    // as it was.
    if (found)
        m_resultsView->setCurrentIndex(m_results->index(0));
}

void SearchController::setFirstResponder()
{
    if (!m_document.window())
        return;
    m_document.window()->activateWindow();
    m_searchField->setFocus(Qt::ShortcutFocusReason);
    m_searchField->selectAll();
}

void SearchController::toggleWalletAndSearchResults(bool show)
{
    // The cast gives both branches one type, as QListView* and QTreeView* do not convert to each
    // other.
    m_holders->setCurrentWidget(show ? static_cast<QWidget*>(m_resultsView) : &m_tree);
}

void SearchController::resultSelectionChanged()
{
    const QModelIndexList selected = m_resultsView->selectionModel()->selectedRows();
    if (selected.isEmpty())
        return;
    if (const std::shared_ptr<CardObject> card = m_results->cardAt(selected.first().row()))
        m_document.selectWalletObject(card.get());
}

void SearchController::gotoCardInList()
{
    // Without a current row the index is invalid and its row is -1, for which cardAt returns null.
    const std::shared_ptr<CardObject> card = m_results->cardAt(m_resultsView->currentIndex().row());
    WalletWindow* window = m_document.window();
    if (!card || !window)
        return;
    const IndexPath path = m_document.walletFile().indexPathOfObject(*card);
    // A card without a path, or a path the window does not select, leaves the results on show.
    if (path.isEmpty() || !window->selectPath(path))
        return;
    toggleWalletAndSearchResults(false);
    // Scrolling waits until the tree is the visible page, and relies on selectPath having moved
    // the tree's current index.
    m_tree.scrollTo(m_tree.currentIndex());
}

void SearchController::scheduleSearchAfterRemoval()
{
    // One pending search covers many removals: 50 signals before the event loop runs again start
    // one search.
    if (!isSearching() || m_searchPending)
        return;
    m_searchPending = true;
    // The zero timer lets the model finish its change first. With this as context, the call is
    // dropped if the controller is destroyed before it.
    QTimer::singleShot(0, this, [this] {
        // Cleared before searching, so that a removal during the search can queue another.
        m_searchPending = false;
        if (isSearching() && !m_document.isClosed())
            performSearch();
    });
}
