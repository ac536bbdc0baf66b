/*
 * Ties the wallet to its host and registers undo steps there. A step may run long after it was
 * registered, so it checks that the wallet still exists and is open, and finds its object by id.
 */
#include "base/qt/UndoManager.h"
#include "walletmodel/ModelHost.h"
#include "walletmodel/ModelKeys.h"
#include "walletmodel/WalletDatabaseFile.h"

void WalletDatabaseFile::setModelHost(ModelHost* host)
{
    if (host == m_host)
        return;
    // This must come before the new host is stored, because the steps sit in the old host's undo
    // manager.
    removeUndoSteps();
    m_host = host;
    m_errorDelegate = host;
}

void WalletDatabaseFile::removeUndoSteps()
{
    if (m_host)
        m_host->undoManager().removeAllActionsWithTarget(this);
}

void WalletDatabaseFile::registerUndo(const QString& actionName, std::function<void(WalletDatabaseFile&)> step)
{
    // An undo step may call a method that registers undo, as undoMoveChild does; such a call adds
    // nothing.
    if (!m_host || m_host->isUndoRedoInProgress())
        return;
    UndoManager& undo = m_host->undoManager();
    undo.registerUndo(this, [wallet = this, alive = std::weak_ptr<char>(m_lifetime), step = std::move(step)] {
        if (!alive.expired() && wallet->isOpen())
            step(*wallet);
    });
    undo.setActionName(actionName);
}

void WalletDatabaseFile::registerUndo(uint64_t objectId, const QString& actionName,
                                      std::function<void(WalletObject&)> step)
{
    registerUndo(actionName, [objectId, step = std::move(step)](WalletDatabaseFile& wallet) {
        if (const std::shared_ptr<WalletObject> object = wallet.objectWithID(objectId))
            step(*object);
    });
}

bool WalletDatabaseFile::announcesKey(const std::string& key) const { return keyIsIn(WalletFileKeys::All, key); }
