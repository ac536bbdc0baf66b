#pragma once
#include "base/testing/ScratchFolder.h"
#include "sync/locations/SyncLocationKinds.h"
#include "sync/locations/TargetClassTable.h"
#include "sync/setup/SyncSetupModel.h"
#include "syncui/report/SyncReportResult.h"

#include <gtest/gtest.h>

#include <QString>

#include <memory>
#include <vector>

class SyncSetup;
class Target;

// The report's tests: a clean settings store and no sync log before and after each test, a
// scratch folder for wallets and locations.
class SyncReportTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Builds the report (the set-up read with targetClasses, its cloud accounts asked through the
    // locations' cache makers and Dropbox access) and turns the event loop until it is complete.
    GenerateReportResult generate(const QString& openWalletPath, SyncLocationKinds locations = {}) const;
    // The report without its first five lines (host, version, system, distributor, date), which
    // are checked for their beginnings.
    static QString body(const QString& report);
    // An empty file of that name in the scratch folder.
    QString touch(const QString& name);
    // A folder location over a new folder of the scratch folder, named as the folder.
    std::shared_ptr<Target> folderTarget(const QString& name);

    struct Link {
        std::shared_ptr<Target> target;
        QString walletPath;
        int32_t direction = 0; // no wallet: the location alone
    };
    // Stores a set-up of these links, in this order.
    static void storeSetUp(const std::vector<Link>& links);

    ScratchFolder dir;
    // The classes of the locations a test stores: folders unless it adds others.
    Sync::TargetClassTable targetClasses;
};
