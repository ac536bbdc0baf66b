/*
 * Makes the wallet window's toolbar and ties its fixed items to commands supplied later. The
 * constructor adds the actions in display order and leaves them disabled, since no command exists
 * yet. An item's identifier is both its action's object name and its key in the command map, and
 * this links clicks, lookups and validation. Enabling rules are asked only while validate runs, so
 * the owner must call it again when something they depend on has changed.
 */
#include "app/WalletToolbar.h"

#include "app/ToolbarPictures.h"

#include <QAction>
#include <QMainWindow>
#include <QSizePolicy>
#include <QToolBar>
#include <QWidget>

WalletToolbar::WalletToolbar(QMainWindow& window) : m_toolBar(new QToolBar(&window))
{
    m_toolBar->setObjectName(identifier);
    m_toolBar->setMovable(false);
    m_toolBar->setFloatable(false);
    m_toolBar->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    // The main window's popup menu offers this action; disabled, it can't be used to hide the
    // toolbar.
    m_toolBar->toggleViewAction()->setEnabled(false);
    window.addToolBar(Qt::TopToolBarArea, m_toolBar);
    addItem("Lock Wallet Item Identifier", QObject::tr("Lock"), QObject::tr("Lock the wallet"), toolbarPicture("Lock"));
    addItem("Sync Now Item Identifier", QObject::tr("Sync Now"), QObject::tr("Synchronize your wallets now"),
            toolbarPicture("Synchronize"));
    addSpace(false);
    addItem("New Category Item Identifier", QObject::tr("New Category"), QObject::tr("Create a new top level category"),
            toolbarPicture("NewCategory"));
    addItem("New Card Item Identifier", QObject::tr("New Card"),
            QObject::tr("Create a new card in the selected category"), toolbarPicture("NewCard"));
    addItem("New Shortcut Item Identifier", QObject::tr("New Shortcut"),
            QObject::tr("Add a shortcut for the selected card"), toolbarPicture("NewShortcut"));
    addSpace(true);
    addItem("Security Manager Item Identifier", QObject::tr("Security Manager"),
            QObject::tr("Customize Kestrin's security features including setting or changing the password for this "
                        "wallet."),
            toolbarPicture("SecurityOptions"));
    addItem("Sync Manager Item Identifier", QObject::tr("Sync Manager"),
            QObject::tr("Setup where to synchronize this wallet. Also, set sync option, view sync log and see all "
                        "wallets that are setup for syncing."),
            toolbarPicture("SyncSetup"));
    validate();
}

void WalletToolbar::addItem(const QString& itemIdentifier, const QString& label, const QString& toolTip,
                            const QIcon& icon)
{
    QAction* action = m_toolBar->addAction(icon, label);
    action->setObjectName(itemIdentifier);
    action->setToolTip(toolTip);
    // The command is looked up at each click, so a command set or replaced later works without a
    // new connection.
    QObject::connect(action, &QAction::triggered, m_toolBar, [this, itemIdentifier] {
        const auto found = m_commands.find(itemIdentifier);
        if (found != m_commands.end() && found->second.perform)
            found->second.perform();
    });
}

void WalletToolbar::addSpace(bool flexible)
{
    auto* space = new QWidget(m_toolBar);
    if (flexible)
        space->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    else
        space->setFixedWidth(16);
    m_toolBar->addWidget(space);
}

QAction* WalletToolbar::item(const QString& itemIdentifier) const
{
    // addAction makes the toolbar the action's parent, so searching direct children is enough. An
    // unknown identifier gives null.
    return m_toolBar->findChild<QAction*>(itemIdentifier, Qt::FindDirectChildrenOnly);
}

void WalletToolbar::setCommand(const QString& itemIdentifier, Command command)
{
    m_commands[itemIdentifier] = std::move(command);
    validate();
}

void WalletToolbar::validate()
{
    for (QAction* action : m_toolBar->actions()) {
        const auto found = m_commands.find(action->objectName());
        if (action->objectName().isEmpty())
            continue;
        // Spaces have no object name and were skipped above. An item needs a perform function
        // before its rule is even asked, and a missing rule counts as yes: a command of {perform,
        // {}} is enabled straight away.
        action->setEnabled(found != m_commands.end() && found->second.perform &&
                           (!found->second.isEnabled || found->second.isEnabled()));
    }
}
