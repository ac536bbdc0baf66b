#pragma once
#include <QObject>
#include <QPointer>

class CrashReporterService;
class QAction;
class QLineEdit;
class QListView;
class QStackedWidget;
class QTreeView;
class QWidget;
class SearchResultsModel;
class SyncWindowsService;
class WalletDocument;

// The search field above a wallet window's tree. Typing replaces the tree by the cards that hold
// the text; choosing a result shows its card; "Go to Card in List" takes the user to the card's
// place in the tree. The field also runs the maintenance commands (MaintenanceCommands).
class SearchController : public QObject {
    Q_OBJECT
public:
    // Puts the tree into the left column it builds.
    SearchController(WalletDocument& document, QTreeView& tree, CrashReporterService& crashReporter,
                     SyncWindowsService& syncWindows, QObject* parent);
    ~SearchController() override;

    // The search field over the tree or the results.
    QWidget* leftColumn() const { return m_column; }
    QLineEdit* searchField() const { return m_searchField; }
    QListView* searchResultsTableView() const { return m_resultsView; }
    QAction* cardInListMenuItem() const { return m_cardInList; }
    SearchResultsModel& results() const { return *m_results; }

    bool isSearching() const;
    // Runs on every edit of the field and on Return; again after a card left the tree.
    void performSearch();
    // Puts the keyboard focus into the search field.
    void setFirstResponder();
    // Shows the results in place of the tree, or the tree again.
    void toggleWalletAndSearchResults(bool show);
    // Selects the current result's card in the tree and shows the tree; the text stays.
    void gotoCardInList();

private:
    void searchFor(const QString& text);
    void resultSelectionChanged();
    void scheduleSearchAfterRemoval();

    WalletDocument& m_document;
    QTreeView& m_tree;
    CrashReporterService& m_crashReporter;
    SyncWindowsService& m_syncWindows;
    QWidget* m_column;
    QLineEdit* m_searchField;
    QStackedWidget* m_holders;
    QListView* m_resultsView;
    SearchResultsModel* m_results;
    QAction* m_cardInList;
    bool m_searchPending = false;
};
