#pragma once
#include "base/qt/ObservationToken.h"

#include <QList>
#include <QObject>

class QAction;
class QMainWindow;
class QMenu;
class WalletDocument;

// The menu bar of a wallet window: File, Edit, View, Wallet, Sync and Help. Every command is an action
// with an object name; the items are validated when a menu is about to show and when the
// document's selection changes; Undo and Redo also follow the undo manager's checkpoints and
// name the step they would take. Only the menus' own commands are validated here: the window's
// other actions (the toolbar's items) follow rules of their own.
class MainMenu : public QObject {
    Q_OBJECT
public:
    MainMenu(QMainWindow& window, WalletDocument* document);

    QAction* action(const QString& objectName) const;
    void validate();

private:
    void fillRecentMenu();

    QMainWindow& m_window;
    WalletDocument* m_document;
    QMenu* m_recentMenu;
    QList<QAction*> m_commands;
    ObservationToken m_undoCheckpoint;
};
