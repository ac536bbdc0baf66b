/*
 * Lets model code run with no window or real tree behind it. The test fills the controller's map
 * from index paths to objects, and the document answers from that map. Selecting an object looks
 * up its path and, if there is one, notes the id and moves the controller's selection. View
 * queries get fixed answers: no tree view, an invalid node, nothing expanded.
 */
#pragma once
#include "base/qt/ErrorObject.h"
#include "base/qt/UndoManager.h"
#include "walletmodel/DocumentServices.h"
#include "walletmodel/IconListProvider.h"
#include "walletmodel/TreeControllerServices.h"
#include "walletmodel/WalletObject.h"

#include <map>
#include <vector>

// Stand-ins for the application's document, tree controller and icon list: they record what the
// model asks of them and answer from what the test gave them.

struct RecordingTreeController : TreeControllerServices {
    std::map<IndexPath, std::shared_ptr<WalletObject>> objects;
    IndexPath selection;

    std::shared_ptr<WalletObject> objectAtIndexPath(const IndexPath& path) override
    {
        auto found = objects.find(path);
        return found == objects.end() ? nullptr : found->second;
    }
    // Compares with isEqual and not by address, so another instance of the same object is found
    // too. The first match in path order wins, and an empty path means not found. The map must
    // hold no null pointers.
    IndexPath indexPathOfObject(const WalletObject& object) override
    {
        for (const auto& [path, candidate] : objects)
            if (candidate->isEqual(object))
                return path;
        return {};
    }
    IndexPath selectionIndexPath() override { return selection; }
    void setSelectionIndexPath(const IndexPath& path) override { selection = path; }
};

struct RecordingDocument : DocumentServices {
    RecordingTreeController tree;
    UndoManager undo;
    bool undoRedoInProgress = false;
    std::vector<ErrorObject> reportedErrors;
    // Filled together with reportedErrors, so the same index in both belongs to one report.
    std::vector<const void*> reportSenders;
    std::vector<uint64_t> selected;

    void reportWalletError(const ErrorObject& error, const void* sender) override
    {
        reportedErrors.push_back(error);
        reportSenders.push_back(sender);
    }
    TreeControllerServices& treeController() override { return tree; }
    TreeViewServices* treeView() override { return nullptr; }
    QModelIndex nodeForItem(const WalletObject&) override { return {}; }
    bool itemIsExpanded(const WalletObject&) override { return false; }
    // An object missing from the map changes nothing and is not recorded.
    bool selectWalletObject(const WalletObject& object) override
    {
        const IndexPath path = tree.indexPathOfObject(object);
        if (path.isEmpty())
            return false;
        selected.push_back(object.objectid());
        tree.selection = path;
        return true;
    }
    bool isUndoRedoInProgress() override { return undoRedoInProgress; }
    UndoManager& undoManager() override { return undo; }
};

struct FixedIconList : IconListProvider {
    QList<WalletIcon> icons;
    const QList<WalletIcon>& walletIconList() override { return icons; }
};
