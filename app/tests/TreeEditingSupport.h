#pragma once
#include "ShellTest.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <memory>

class QAction;
class WalletDocument;
class WalletObject;

// A wallet window opened on a fixture wallet, driven through its menu commands.
class TreeEditingTest : public ShellTest {
protected:
    void TearDown() override;

    // Opens the wallet; its first card is selected as at any opening.
    WalletDocument* openWallet(const QString& path);
    // Writes the wallet and opens it.
    WalletDocument* openNewWallet(const std::function<void(WalletDatabaseFile&)>& fill);
    // Validates the window's menus and triggers the command, which must be enabled.
    void trigger(WalletDocument& document, const QString& actionName);
    bool isEnabled(WalletDocument& document, const QString& actionName);
    void select(WalletDocument& document, uint64_t objectId);
    static QString selectedName(WalletDocument& document);
    // Ends the event loop's turn, which closes the undo step being built.
    static void endEventTurn();

    QTemporaryDir dir;
};
