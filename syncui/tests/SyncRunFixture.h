#pragma once
#include "ShellTest.h"
#include "app/WalletDocumentController.h"
#include "appkit/testing/AppTestKit.h"
#include "base/testing/ScratchFolder.h"

#include <QString>

#include <gtest/gtest.h>

#include <memory>

// A sync run from the application: the shell with no document open, the wallets A and B in a
// scratch folder and the folder R that the runs sync with.
class SyncRunFixture : public ShellTest {
protected:
    void SetUp() override;

    WalletDocumentController& documents() { return app->documentController(); }
    // Opens as a document without the password window (the password comes as after a run).
    void openDocument(const QString& path, const QString& password);
    // A (password "pa") and its copy R/A, A with a card the copy lacks, and B ("pb").
    void makeWalletsThatDiffer();

    ScratchFolder dir;
    QString pathA, pathB, remoteA;
};
