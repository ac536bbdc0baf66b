/*
 * Gives the tree tests their common steps: making and opening a wallet, selecting objects, running
 * menu actions and ending a turn of the event loop. Selection goes through the document, and
 * actions are looked up in its window's menu and validated before use.
 */
#include "TreeEditingSupport.h"

#include "app/MainMenu.h"
#include "app/WalletDocument.h"
#include "app/WalletDocumentController.h"
#include "app/WalletWindow.h"
#include "appkit/UserPreferences.h"
#include "walletmodel/WalletDatabaseFile.h"
#include "walletmodel/WalletObject.h"

#include <QAction>
#include <QCoreApplication>

void TreeEditingTest::TearDown()
{
    ShellTest::TearDown();
    // Checked after the base class has finished, so an alert that comes up during its cleanup
    // still counts.
    EXPECT_TRUE(seams.alerts.allAnswered()) << "an expected alert was not shown";
}

WalletDocument* TreeEditingTest::openWallet(const QString& path)
{
    if (!app->openDocumentFile(QUrl::fromLocalFile(path)))
        return nullptr;
    const auto& documents = app->documentController().documents();
    return documents.isEmpty() ? nullptr : documents.last();
}

WalletDocument* TreeEditingTest::openNewWallet(const std::function<void(WalletDatabaseFile&)>& fill)
{
    const QString path = dir.filePath("w.wlt");
    if (!makeWallet(path, "", QString(), fill))
        return nullptr;
    return openWallet(path);
}

void TreeEditingTest::trigger(WalletDocument& document, const QString& actionName)
{
    // A failed ASSERT leaves this helper only; the calling test goes on.
    ASSERT_TRUE(isEnabled(document, actionName)) << actionName.toStdString();
    document.window()->menu().action(actionName)->trigger();
}

bool TreeEditingTest::isEnabled(WalletDocument& document, const QString& actionName)
{
    QAction* action = document.window()->menu().action(actionName);
    // A misspelt name also answers false, so a check for a disabled action passes without the
    // action existing.
    if (!action)
        return false;
    // The enabled state is worked out by validate, so reading it without this could give the state
    // of an earlier selection.
    document.window()->menu().validate();
    return action->isEnabled();
}

void TreeEditingTest::select(WalletDocument& document, uint64_t objectId)
{
    const std::shared_ptr<WalletObject> object = document.walletFile().objectWithID(objectId);
    ASSERT_TRUE(object);
    ASSERT_TRUE(document.selectWalletObject(object.get()));
}

QString TreeEditingTest::selectedName(WalletDocument& document)
{
    WalletObject* selected = document.getSelectedWalletObject();
    return selected ? selected->name() : QString();
}

// Runs the pending events, which closes the current undo step.
void TreeEditingTest::endEventTurn() { QCoreApplication::processEvents(); }
