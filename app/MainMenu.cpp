/*
 * Builds a window's menu bar from a table and keeps its commands' titles and enabled states
 * current. Each command in the table is a function that takes the document, or null; the
 * constructor turns the entries into actions and ties each trigger to its function. The object
 * name links the parts: the table assigns it, validate() chooses the rule for an action by it, and
 * action() finds the action by it. A renamed command must therefore change in each of these
 * places. The Open Recent submenu stands apart, being emptied and refilled whenever it is about to
 * show.
 */
#include "app/MainMenu.h"

#include "base/qt/NotificationCenter.h"
#include "base/qt/UndoManager.h"

#include "app/AppController.h"
#include "app/WalletDocument.h"
#include "app/WalletDocumentController.h"
#include "app/WalletWindow.h"

#include <QAction>
#include <QApplication>
#include <QFileInfo>
#include <QMainWindow>
#include <QMenuBar>
#include <QPointer>

#include <functional>
#include <vector>

namespace {
namespace menubar {

// What a command does; the document is none once it has gone, or in a window without one.
using Command = std::function<void(WalletDocument*)>;

// Wraps a document method without arguments as a command. The null check is made when the command
// runs, so onDocument(&WalletDocument::newCard) calls newCard() on a living document and does
// nothing when handed null.
Command onDocument(void (WalletDocument::*method)())
{
    return [method](WalletDocument* document) {
        if (document)
            (document->*method)();
    };
}

// Wraps a method of the application controller and ignores the document, so these commands also
// work in a window without one. The controller is looked up at each trigger, not when the table is
// built, so it may be missing while the menus are made.
Command onApp(void (AppController::*method)())
{
    return [method](WalletDocument*) {
        if (AppController* app = AppController::shared())
            (app->*method)();
    };
}

// The standard editing commands go to the widget that has the focus.
void sendToFocus(const char* method)
{
    // The slot is looked up by name at run time, because the focused widget may be of any class. A
    // widget that has no slot of that name makes the call fail without effect.
    if (QWidget* focus = QApplication::focusWidget())
        QMetaObject::invokeMethod(focus, method);
}

// Text being edited takes Cut, Copy and Paste; elsewhere they move cards.
bool focusIsOnText()
{
    QWidget* focus = QApplication::focusWidget();
    // inherits() compares class names along the whole inheritance chain, so subclasses of these
    // editors count too. With no focus at all the answer is false, and a card command then goes to
    // the document.
    return focus && (focus->inherits("QLineEdit") || focus->inherits("QTextEdit") ||
                     focus->inherits("QPlainTextEdit") || focus->inherits("QAbstractSpinBox"));
}

// Makes Cut or Copy. The choice between text and card is made at each trigger, since the focus
// moves after the menu is built: with the focus in a QLineEdit, Cut calls its "cut" slot; with the
// focus in a list, it calls copyCardToPasteboard(true). The method name is kept as a bare pointer,
// so it must be a string literal.
Command cardOrText(const char* method, bool cut)
{
    return [method, cut](WalletDocument* document) {
        if (!document || focusIsOnText())
            sendToFocus(method);
        else
            document->copyCardToPasteboard(cut);
    };
}

// One entry of a menu. A separator uses only its kind, and the recent menu only its kind, title
// and object name. An action also needs a command that is not empty, because the trigger calls it
// without checking.
struct Item {
    enum class Kind { Action, Separator, RecentMenu };
    Kind kind = Kind::Action;
    // Untranslated source text; the constructor passes it through tr(), whose context "MainMenu"
    // must match the one given to QT_TRANSLATE_NOOP.
    const char* title = nullptr;
    const char* objectName = nullptr;
    // Empty means no shortcut.
    QKeySequence shortcut;
    Command command;
};

Item action(const char* title, const char* objectName, QKeySequence shortcut, Command command)
{
    return {Item::Kind::Action, title, objectName, std::move(shortcut), std::move(command)};
}

// For commands without a shortcut: passes an empty key sequence on to the form above.
Item action(const char* title, const char* objectName, Command command)
{
    return action(title, objectName, QKeySequence(), std::move(command));
}

// Shared by the lists below, each of which stores its own copy.
const Item separator{Item::Kind::Separator, nullptr, nullptr, QKeySequence(), Command()};

struct Menu {
    const char* title;
    std::vector<Item> items;
};

// The menu bar, in order. Titles are translated when the menus are made.
std::vector<Menu> menuBarItems()
{
    using Key = QKeySequence;
    // The order of the braces is the order on screen. Standard keys such as Key::New resolve to
    // the platform's binding and may turn out empty, while combinations such as Ctrl+K are fixed.
    // Object names must stay unique, since action() returns a single match for a name.
    return {
        {QT_TRANSLATE_NOOP("MainMenu", "&Kestrin"),
         {action(QT_TRANSLATE_NOOP("MainMenu", "About Kestrin"), "aboutAction", onApp(&AppController::showAbout)),
          separator,
          action(QT_TRANSLATE_NOOP("MainMenu", "Preferences\u2026"), "preferencesAction", Key::Preferences,
                 onApp(&AppController::showPreferencePanel)),
          action(QT_TRANSLATE_NOOP("MainMenu", "Help Center"), "helpCenterAction",
                 onApp(&AppController::showHelpCenter))}},
        {QT_TRANSLATE_NOOP("MainMenu", "&File"),
         {action(QT_TRANSLATE_NOOP("MainMenu", "New Wallet\u2026"), "newWalletAction", Key::New,
                 [](WalletDocument*) {
                     if (AppController* app = AppController::shared())
                         app->documentController().newDocument(nullptr);
                 }),
          action(QT_TRANSLATE_NOOP("MainMenu", "Open\u2026"), "openAction", Key::Open,
                 [](WalletDocument*) {
                     if (AppController* app = AppController::shared())
                         app->documentController().openDocument();
                 }),
          {Item::Kind::RecentMenu, QT_TRANSLATE_NOOP("MainMenu", "Open Recent"), "openRecentMenu", QKeySequence(),
           Command()},
          separator,
          action(QT_TRANSLATE_NOOP("MainMenu", "Close"), "closeAction", Key::Close, onDocument(&WalletDocument::close)),
          action(QT_TRANSLATE_NOOP("MainMenu", "Save As\u2026"), "saveAsAction", Key::SaveAs,
                 onDocument(&WalletDocument::doSaveAsKestrinFile)),
          action(QT_TRANSLATE_NOOP("MainMenu", "Export as Text\u2026"), "exportAsTextAction",
                 onDocument(&WalletDocument::doSaveAsTextFile)),
          action(QT_TRANSLATE_NOOP("MainMenu", "Show Backups Folder"), "openBackupsFolderAction",
                 onApp(&AppController::openBackupsFolder)),
          action(QT_TRANSLATE_NOOP("MainMenu", "Import Kestrin Pico! File\u2026"), "importKPOAction",
                 onApp(&AppController::importKPO)),
          separator,
          action(QT_TRANSLATE_NOOP("MainMenu", "Print\u2026"), "printSelectionAction", Key::Print,
                 onDocument(&WalletDocument::printSelection)),
          action(QT_TRANSLATE_NOOP("MainMenu", "Print Wallet\u2026"), "printWalletAction",
                 onDocument(&WalletDocument::printWallet)),
          separator,
          // Written out: the standard Quit key is empty where the platform theme knows none.
          action(QT_TRANSLATE_NOOP("MainMenu", "Quit Kestrin"), "quitAction", Key(Qt::CTRL | Qt::Key_Q),
                 onApp(&AppController::terminate))}},
        {QT_TRANSLATE_NOOP("MainMenu", "&Edit"),
         {action(QT_TRANSLATE_NOOP("MainMenu", "Undo"), "undoAction", Key::Undo,
                 [](WalletDocument* document) {
                     if (document)
                         document->undoManager().undo();
                 }),
          action(QT_TRANSLATE_NOOP("MainMenu", "Redo"), "redoAction", Key::Redo,
                 [](WalletDocument* document) {
                     if (document)
                         document->undoManager().redo();
                 }),
          separator, action(QT_TRANSLATE_NOOP("MainMenu", "Cut"), "cutAction", Key::Cut, cardOrText("cut", true)),
          action(QT_TRANSLATE_NOOP("MainMenu", "Copy"), "copyAction", Key::Copy, cardOrText("copy", false)),
          action(QT_TRANSLATE_NOOP("MainMenu", "Paste"), "pasteAction", Key::Paste,
                 [](WalletDocument* document) {
                     // The same rule as cardOrText(), written out because pasting a card calls a
                     // different document method, one without the cut flag.
                     if (!document || focusIsOnText())
                         sendToFocus("paste");
                     else
                         document->pasteCardFromPasteboard();
                 }),
          action(QT_TRANSLATE_NOOP("MainMenu", "Select All"), "selectAllAction", Key::SelectAll,
                 [](WalletDocument*) { sendToFocus("selectAll"); }),
          separator,
          action(QT_TRANSLATE_NOOP("MainMenu", "Find"), "findAction", Key::Find,
                 [](WalletDocument* document) {
                     // A document may have no window, so both are checked before the call.
                     if (document && document->window())
                         document->window()->pressedFindMenu();
                 })}},
        {QT_TRANSLATE_NOOP("MainMenu", "&View"),
         {action(QT_TRANSLATE_NOOP("MainMenu", "Properties"), "togglePropertiesAction",
                 onDocument(&WalletDocument::togglePropertiesView)),
          action(QT_TRANSLATE_NOOP("MainMenu", "Hide Wallet Tree"), "toggleNavigationPaneAction",
                 [](WalletDocument* document) {
                     if (document && document->window())
                         document->window()->showHideNavigationPane();
                 })}},
        {QT_TRANSLATE_NOOP("MainMenu", "&Wallet"),
         {action(QT_TRANSLATE_NOOP("MainMenu", "New Category\u2026"), "newCategoryAction",
                 Key(Qt::CTRL | Qt::SHIFT | Qt::Key_N), onDocument(&WalletDocument::newCategory)),
          action(QT_TRANSLATE_NOOP("MainMenu", "New Top-Level Category\u2026"), "newTopLevelCategoryAction",
                 onDocument(&WalletDocument::newTopLevelCategory)),
          action(QT_TRANSLATE_NOOP("MainMenu", "New Card\u2026"), "newCardAction", Key(Qt::CTRL | Qt::Key_K),
                 onDocument(&WalletDocument::newCard)),
          action(QT_TRANSLATE_NOOP("MainMenu", "New Shortcut"), "createShortcutAction",
                 onDocument(&WalletDocument::createShortcut)),
          action(QT_TRANSLATE_NOOP("MainMenu", "Delete\u2026"), "deleteAction", Key::Delete,
                 onDocument(&WalletDocument::deleteSelected)),
          separator,
          action(QT_TRANSLATE_NOOP("MainMenu", "Lock"), "lockAction", Key(Qt::CTRL | Qt::Key_L),
                 onDocument(&WalletDocument::lockWallet)),
          action(QT_TRANSLATE_NOOP("MainMenu", "Get Info"), "getInfoAction", Key(Qt::CTRL | Qt::Key_I),
                 onDocument(&WalletDocument::getInfo)),
          action(QT_TRANSLATE_NOOP("MainMenu", "Card Display Options\u2026"), "cardOptionsAction",
                 onDocument(&WalletDocument::cardOptions)),
          action(QT_TRANSLATE_NOOP("MainMenu", "Security Manager\u2026"), "securityManagerAction",
                 onDocument(&WalletDocument::showSecurityManager))}},
        {QT_TRANSLATE_NOOP("MainMenu", "&Sync"),
         {action(QT_TRANSLATE_NOOP("MainMenu", "Sync Now"), "syncNowAction", onApp(&AppController::synchronizeNow)),
          action(QT_TRANSLATE_NOOP("MainMenu", "Sync Manager\u2026"), "syncManagerAction",
                 [](WalletDocument* document) {
                     // The document is passed on even when it is null, so this command also works
                     // in a window without one.
                     if (AppController* app = AppController::shared())
                         app->showSyncManager(document);
                 })}},
        {QT_TRANSLATE_NOOP("MainMenu", "&Help"),
         {action(QT_TRANSLATE_NOOP("MainMenu", "Kestrin Help"), "helpAction", Key::HelpContents,
                 onApp(&AppController::showHelp)),
          action(QT_TRANSLATE_NOOP("MainMenu", "What's New"), "whatsNewAction", onApp(&AppController::showWhatsNew))}},
    };
}

} // namespace menubar
} // namespace

// The window becomes the parent, so this object is deleted along with it, and the reference to the
// window stays valid for as long as the menu exists.
MainMenu::MainMenu(QMainWindow& window, WalletDocument* document)
    : QObject(&window), m_window(window), m_document(document), m_recentMenu(nullptr)
{
    using namespace menubar;
    // Each trigger holds a copy of this guarded pointer. It turns null when the document is
    // deleted, so a command run after that receives null instead of a dangling address.
    const QPointer<WalletDocument> alive(document);
    // The table is a temporary that lives only until this loop ends; whatever is needed later must
    // be copied out of it.
    for (const Menu& spec : menuBarItems()) {
        QMenu* menu = window.menuBar()->addMenu(tr(spec.title));
        connect(menu, &QMenu::aboutToShow, this, &MainMenu::validate);
        for (const Item& item : spec.items) {
            switch (item.kind) {
            case Item::Kind::Separator: menu->addSeparator(); break;
            case Item::Kind::RecentMenu:
                m_recentMenu = menu->addMenu(tr(item.title));
                m_recentMenu->setObjectName(item.objectName);
                // The submenu is filled on demand, so it shows the list as it is at that moment.
                // This signal is the only caller of fillRecentMenu(), which can therefore rely on
                // m_recentMenu being set.
                connect(m_recentMenu, &QMenu::aboutToShow, this, &MainMenu::fillRecentMenu);
                break;
            case Item::Kind::Action: {
                QAction* command = menu->addAction(tr(item.title));
                command->setObjectName(item.objectName);
                // Only actions are collected; separators and the recent submenu are left out, so
                // validate() never touches them.
                m_commands << command;
                if (!item.shortcut.isEmpty())
                    command->setShortcut(item.shortcut);
                // The command is copied into the handler because the table is gone by the time it
                // is triggered.
                connect(command, &QAction::triggered, this, [alive, run = item.command] { run(alive.data()); });
                break;
            }
            }
        }
    }
    if (document) {
        // Shortcuts work without a menu being opened, and a disabled action ignores its shortcut,
        // so validating on aboutToShow alone would leave stale states. The undo checkpoints are
        // followed as well, because an edit can change the next undo step without changing the
        // selection.
        connect(document, &WalletDocument::selectionChanged, this, &MainMenu::validate);
        m_undoCheckpoint = NotificationCenter::defaultCenter().addObserver(
            UndoManager::checkpointNotification, &document->undoManager(), [this](const Notification&) { validate(); });
    }
    // Must come after the loop, which fills m_commands; it gives the actions their right states
    // before any menu has been shown.
    validate();
}

// Searches the window's whole tree of children, not just m_commands, so it can also find an action
// made elsewhere in the window. The result is null when no action has that name.
QAction* MainMenu::action(const QString& objectName) const { return m_window.findChild<QAction*>(objectName); }

namespace {

// "Undo Rename" names the step; a step without a name shows the bare command.
QString stepTitle(const QString& command, const QString& actionName)
{
    return actionName.isEmpty() ? command : command + ' ' + actionName;
}

} // namespace

// Goes through the commands and applies the first rule that matches the object name. Names without
// a rule of their own are left to the document's validateMenuItem(), including application
// commands such as "aboutAction" and "quitAction".
void MainMenu::validate()
{
    // The menu of a wallet closed under it (see WalletWindow::validateCommands) asks nothing.
    if (m_document && !m_document->walletFile().isOpen())
        return;
    AppController* app = AppController::shared();
    for (QAction* item : std::as_const(m_commands)) {
        const QString name = item->objectName();
        // This value stands when no branch below assigns another, which happens for an unlisted
        // name in a window without a document.
        bool enabled = true;
        if (name == "syncNowAction" || name == "whatsNewAction")
            enabled = app != nullptr;
        else if (name == "syncManagerAction")
            enabled = app && app->isSyncManagerEnabled();
        else if (name == "undoAction") {
            // Undo needs both a document and a step to take back. The step's name is read only
            // when there is one: with a step called "Rename" the title becomes "Undo Rename",
            // otherwise it returns to plain "Undo".
            enabled = m_document && m_document->undoManager().canUndo();
            item->setText(stepTitle(tr("Undo"), enabled ? m_document->undoManager().undoActionName() : QString()));
        } else if (name == "redoAction") {
            enabled = m_document && m_document->undoManager().canRedo();
            item->setText(stepTitle(tr("Redo"), enabled ? m_document->undoManager().redoActionName() : QString()));
        } else if (name == "toggleNavigationPaneAction") {
            // Without a document or window this is false, so the item reads "Hide Wallet Tree" and
            // is disabled below. With a collapsed pane it reads "Show Wallet Tree".
            const bool hidden = m_document && m_document->window() && m_document->window()->isNavigationPaneCollapsed();
            item->setText(hidden ? tr("Show Wallet Tree") : tr("Hide Wallet Tree"));
            enabled = m_document && m_document->window();
        } else if (name == "closeAction" || name == "lockAction" || name == "saveAsAction" ||
                   name == "exportAsTextAction" || name == "findAction" || name == "getInfoAction" ||
                   name == "securityManagerAction")
            enabled = m_document != nullptr;
        else if (m_document)
            enabled = m_document->validateMenuItem(*item);
        item->setEnabled(enabled);
    }
}

void MainMenu::fillRecentMenu()
{
    // Removes the entries of the previous showing; otherwise each opening would add the whole list
    // again.
    m_recentMenu->clear();
    AppController* app = AppController::shared();
    if (!app)
        return;
    for (const QUrl& url : app->documentController().recentDocumentURLs()) {
        QAction* item = m_recentMenu->addAction(QFileInfo(url.toLocalFile()).fileName());
        connect(item, &QAction::triggered, this, [url] {
            if (AppController* app = AppController::shared())
                app->openDocumentFile(url);
        });
    }
    m_recentMenu->addSeparator();
    // Added even when the list is empty. The action is made anew at each filling, so a pointer to
    // it must not be kept.
    QAction* clear = m_recentMenu->addAction(tr("Clear Menu"));
    clear->setObjectName("clearRecentAction");
    connect(clear, &QAction::triggered, this, [] {
        if (AppController* app = AppController::shared())
            app->documentController().clearRecentDocuments();
    });
}
