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

namespace {

// The standard editing commands go to the widget that has the focus.
void sendToFocus(const char* method)
{
    if (QWidget* focus = QApplication::focusWidget())
        QMetaObject::invokeMethod(focus, method);
}

// Text being edited takes Cut, Copy and Paste; elsewhere they move cards.
bool focusIsOnText()
{
    QWidget* focus = QApplication::focusWidget();
    return focus && (focus->inherits("QLineEdit") || focus->inherits("QTextEdit") ||
                     focus->inherits("QPlainTextEdit") || focus->inherits("QAbstractSpinBox"));
}

} // namespace

MainMenu::MainMenu(QMainWindow& window, WalletDocument* document)
    : QObject(&window), m_window(window), m_document(document)
{
    QMenuBar* bar = window.menuBar();
    QMenu* kestrin = bar->addMenu(tr("&Kestrin"));
    QAction* about = add(*kestrin, tr("About Kestrin"), "aboutAction");
    kestrin->addSeparator();
    QAction* preferences = add(*kestrin, tr("Preferences\u2026"), "preferencesAction");
    preferences->setShortcut(QKeySequence::Preferences);
    QAction* helpCenter = add(*kestrin, tr("Help Center"), "helpCenterAction");
    QMenu* file = bar->addMenu(tr("&File"));
    QAction* newWallet = add(*file, tr("New Wallet…"), "newWalletAction");
    newWallet->setShortcut(QKeySequence::New);
    QAction* open = add(*file, tr("Open\u2026"), "openAction");
    open->setShortcut(QKeySequence::Open);
    m_recentMenu = file->addMenu(tr("Open Recent"));
    m_recentMenu->setObjectName("openRecentMenu");
    file->addSeparator();
    QAction* close = add(*file, tr("Close"), "closeAction");
    close->setShortcut(QKeySequence::Close);
    QAction* saveAs = add(*file, tr("Save As\u2026"), "saveAsAction");
    saveAs->setShortcut(QKeySequence::SaveAs);
    QAction* exportText = add(*file, tr("Export as Text\u2026"), "exportAsTextAction");
    QAction* backups = add(*file, tr("Show Backups Folder"), "openBackupsFolderAction");
    QAction* importKPO = add(*file, tr("Import Kestrin Pico! File\u2026"), "importKPOAction");
    file->addSeparator();
    QAction* print = add(*file, tr("Print\u2026"), "printSelectionAction");
    print->setShortcut(QKeySequence::Print);
    QAction* printWallet = add(*file, tr("Print Wallet\u2026"), "printWalletAction");
    file->addSeparator();
    QAction* quit = add(*file, tr("Quit Kestrin"), "quitAction");
    quit->setShortcut(QKeySequence::Quit);

    QMenu* edit = bar->addMenu(tr("&Edit"));
    QAction* undo = add(*edit, tr("Undo"), "undoAction");
    undo->setShortcut(QKeySequence::Undo);
    QAction* redo = add(*edit, tr("Redo"), "redoAction");
    redo->setShortcut(QKeySequence::Redo);
    edit->addSeparator();
    struct Standard {
        const char* title;
        const char* name;
        const char* method;
        QKeySequence::StandardKey key;
    };
    for (const Standard& item : {Standard{"Cut", "cutAction", "cut", QKeySequence::Cut},
                                 Standard{"Copy", "copyAction", "copy", QKeySequence::Copy},
                                 Standard{"Paste", "pasteAction", "paste", QKeySequence::Paste},
                                 Standard{"Select All", "selectAllAction", "selectAll", QKeySequence::SelectAll}}) {
        QAction* action = add(*edit, tr(item.title), item.name);
        action->setShortcut(item.key);
        const QString name = item.name;
        connect(action, &QAction::triggered, this, [this, name, method = item.method] {
            if (!m_document || name == "selectAllAction" || focusIsOnText())
                sendToFocus(method);
            else if (name == "pasteAction")
                m_document->pasteCardFromPasteboard();
            else
                m_document->copyCardToPasteboard(name == "cutAction");
        });
    }
    edit->addSeparator();
    QAction* find = add(*edit, tr("Find"), "findAction");
    find->setShortcut(QKeySequence::Find);

    QMenu* view = bar->addMenu(tr("&View"));
    QAction* properties = add(*view, tr("Properties"), "togglePropertiesAction");
    QAction* toggleNavigation = add(*view, tr("Hide Wallet Tree"), "toggleNavigationPaneAction");

    QMenu* wallet = bar->addMenu(tr("&Wallet"));
    QAction* newCategory = add(*wallet, tr("New Category\u2026"), "newCategoryAction");
    newCategory->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_N));
    QAction* newTopLevelCategory = add(*wallet, tr("New Top-Level Category\u2026"), "newTopLevelCategoryAction");
    QAction* newCard = add(*wallet, tr("New Card\u2026"), "newCardAction");
    newCard->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_K));
    QAction* newShortcut = add(*wallet, tr("New Shortcut"), "createShortcutAction");
    QAction* deleteObject = add(*wallet, tr("Delete\u2026"), "deleteAction");
    deleteObject->setShortcut(QKeySequence::Delete);
    wallet->addSeparator();
    QAction* lock = add(*wallet, tr("Lock"), "lockAction");
    lock->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_L));
    QAction* getInfo = add(*wallet, tr("Get Info"), "getInfoAction");
    getInfo->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_I));
    QAction* cardOptions = add(*wallet, tr("Card Display Options\u2026"), "cardOptionsAction");
    QAction* securityManager = add(*wallet, tr("Security Manager\u2026"), "securityManagerAction");

    QMenu* sync = bar->addMenu(tr("&Sync"));
    QAction* syncNow = add(*sync, tr("Sync Now"), "syncNowAction");
    QAction* syncManager = add(*sync, tr("Sync Manager\u2026"), "syncManagerAction");

    QMenu* help = bar->addMenu(tr("&Help"));
    QAction* helpBook = add(*help, tr("Kestrin Help"), "helpAction");
    helpBook->setShortcut(QKeySequence::HelpContents);
    QAction* whatsNew = add(*help, tr("What's New"), "whatsNewAction");

    for (QMenu* menu : {kestrin, file, edit, view, wallet, sync, help})
        connect(menu, &QMenu::aboutToShow, this, &MainMenu::validate);
    connect(m_recentMenu, &QMenu::aboutToShow, this, &MainMenu::fillRecentMenu);

    auto app = [] { return AppController::shared(); };
    QPointer<WalletDocument> doc(document);
    connect(open, &QAction::triggered, this, [app] {
        if (app())
            app()->documentController().openDocument();
    });
    connect(newWallet, &QAction::triggered, this, [app] {
        if (app())
            app()->documentController().newDocument(nullptr);
    });
    connect(close, &QAction::triggered, this, [doc] {
        if (doc)
            doc->close();
    });
    connect(saveAs, &QAction::triggered, this, [doc] {
        if (doc)
            doc->doSaveAsKestrinFile();
    });
    connect(exportText, &QAction::triggered, this, [doc] {
        if (doc)
            doc->doSaveAsTextFile();
    });
    connect(about, &QAction::triggered, this, [app] {
        if (app())
            app()->showAbout();
    });
    connect(preferences, &QAction::triggered, this, [app] {
        if (app())
            app()->showPreferencePanel();
    });
    connect(helpCenter, &QAction::triggered, this, [app] {
        if (app())
            app()->showHelpCenter();
    });
    connect(importKPO, &QAction::triggered, this, [app] {
        if (app())
            app()->importKPO();
    });
    connect(backups, &QAction::triggered, this, [app] {
        if (app())
            app()->openBackupsFolder();
    });
    connect(lock, &QAction::triggered, this, [doc] {
        if (doc)
            doc->lockWallet();
    });
    connect(toggleNavigation, &QAction::triggered, this, [doc] {
        if (doc && doc->window())
            doc->window()->showHideNavigationPane();
    });
    connect(properties, &QAction::triggered, this, [doc] {
        if (doc)
            doc->togglePropertiesView();
    });
    connect(securityManager, &QAction::triggered, this, [doc] {
        if (doc)
            doc->showSecurityManager();
    });
    connect(print, &QAction::triggered, this, [doc] {
        if (doc)
            doc->printSelection();
    });
    connect(printWallet, &QAction::triggered, this, [doc] {
        if (doc)
            doc->printWallet();
    });
    connect(newCategory, &QAction::triggered, this, [doc] {
        if (doc)
            doc->newCategory();
    });
    connect(newTopLevelCategory, &QAction::triggered, this, [doc] {
        if (doc)
            doc->newTopLevelCategory();
    });
    connect(newCard, &QAction::triggered, this, [doc] {
        if (doc)
            doc->newCard();
    });
    connect(newShortcut, &QAction::triggered, this, [doc] {
        if (doc)
            doc->createShortcut();
    });
    connect(deleteObject, &QAction::triggered, this, [doc] {
        if (doc)
            doc->deleteSelected();
    });
    connect(find, &QAction::triggered, this, [doc] {
        if (doc)
            doc->pressedFindMenu();
    });
    connect(getInfo, &QAction::triggered, this, [doc] {
        if (doc)
            doc->getInfo();
    });
    connect(cardOptions, &QAction::triggered, this, [doc] {
        if (doc)
            doc->cardOptions();
    });
    connect(quit, &QAction::triggered, this, [app] {
        if (app())
            app()->terminate();
    });
    connect(undo, &QAction::triggered, this, [doc] {
        if (doc)
            doc->undoManager().undo();
    });
    connect(redo, &QAction::triggered, this, [doc] {
        if (doc)
            doc->undoManager().redo();
    });
    connect(syncNow, &QAction::triggered, this, [app] {
        if (app())
            app()->synchronizeNow();
    });
    connect(syncManager, &QAction::triggered, this, [app, doc] {
        if (app())
            app()->showSyncManager(doc);
    });
    connect(helpBook, &QAction::triggered, this, [app] {
        if (app())
            app()->showHelp();
    });
    connect(whatsNew, &QAction::triggered, this, [app] {
        if (app())
            app()->showWhatsNew();
    });
    if (document) {
        connect(document, &WalletDocument::selectionChanged, this, &MainMenu::validate);
        m_undoCheckpoint = NotificationCenter::defaultCenter().addObserver(
            UndoManager::checkpointNotification, &document->undoManager(), [this](const Notification&) { validate(); });
    }
    validate();
}

QAction* MainMenu::add(QMenu& menu, const QString& title, const char* objectName)
{
    QAction* action = menu.addAction(title);
    action->setObjectName(objectName);
    return action;
}

QAction* MainMenu::action(const QString& objectName) const { return m_window.findChild<QAction*>(objectName); }

namespace {

// "Undo Rename" names the step; a step without a name shows the bare command.
QString stepTitle(const QString& command, const QString& actionName)
{
    return actionName.isEmpty() ? command : command + ' ' + actionName;
}

} // namespace

void MainMenu::validate()
{
    AppController* app = AppController::shared();
    for (QAction* item : m_window.findChildren<QAction*>()) {
        const QString name = item->objectName();
        bool enabled = true;
        if (name == "syncNowAction")
            enabled = app && app->isSyncNowAvailable();
        else if (name == "syncManagerAction")
            enabled = app && app->isSyncManagerEnabled();
        else if (name == "whatsNewAction")
            enabled = app && app->isWhatsNewAvailable();
        else if (name == "undoAction") {
            enabled = m_document && m_document->undoManager().canUndo();
            item->setText(stepTitle(tr("Undo"), enabled ? m_document->undoManager().undoActionName() : QString()));
        } else if (name == "redoAction") {
            enabled = m_document && m_document->undoManager().canRedo();
            item->setText(stepTitle(tr("Redo"), enabled ? m_document->undoManager().redoActionName() : QString()));
        } else if (name == "toggleNavigationPaneAction") {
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
    QAction* clear = m_recentMenu->addAction(tr("Clear Menu"));
    clear->setObjectName("clearRecentAction");
    connect(clear, &QAction::triggered, this, [] {
        if (AppController* app = AppController::shared())
            app->documentController().clearRecentDocuments();
    });
}
