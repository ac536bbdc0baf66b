#pragma once
#include "AppTestSupport.h"

#include "app/AppController.h"
#include "app/testing/AppTestKit.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <memory>

class QAction;
class WalletDocument;
class WalletObject;

// A wallet window opened on a fixture wallet, driven through its menu commands.
class TreeEditingTest : public ::testing::Test {
protected:
    void SetUp() override;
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

    apptesting::ScriptedSeams seams;
    std::unique_ptr<AppController> app;
    QTemporaryDir dir;
};
