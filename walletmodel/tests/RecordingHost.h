#pragma once
#include "base/qt/ErrorObject.h"
#include "base/qt/UndoManager.h"
#include "walletmodel/IconListProvider.h"
#include "walletmodel/ModelHost.h"

#include <string>
#include <vector>

// Stand-ins for the application's document and icon list: they record what the model asks of
// them and answer from what the test gave them.

// The document as the model sees it. Its calls are kept in order as text ("select 12",
// "appearance 12", "will rebuild", "did rebuild").
struct RecordingHost : ModelHost {
    UndoManager undo;
    bool undoRedoInProgress = false;
    std::vector<ErrorObject> reportedErrors;
    std::vector<const void*> reportSenders;
    std::vector<std::string> calls;
    std::vector<uint64_t> selected;

    void reportWalletError(const ErrorObject& error, const void* sender) override
    {
        reportedErrors.push_back(error);
        reportSenders.push_back(sender);
    }
    UndoManager& undoManager() override { return undo; }
    bool isUndoRedoInProgress() override { return undoRedoInProgress; }
    void selectObject(uint64_t objectId) override
    {
        selected.push_back(objectId);
        calls.push_back("select " + std::to_string(objectId));
    }
    void treeWillRebuild() override { calls.push_back("will rebuild"); }
    void treeDidRebuild() override { calls.push_back("did rebuild"); }
};

struct FixedIconList : IconListProvider {
    QList<WalletIcon> icons;
    const QList<WalletIcon>& walletIconList() override { return icons; }
};
