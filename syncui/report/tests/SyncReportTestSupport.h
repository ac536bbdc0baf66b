#pragma once
#include "base/testing/ScratchFolder.h"
#include "sync/SyncSetupModel.h"
#include "syncui/report/SyncReportResult.h"

#include <gtest/gtest.h>

#include <QString>

#include <memory>

class SyncSetup;
class Target;

// The report's tests: a clean settings store and no sync log before and after each test, a
// scratch folder for wallets and locations.
class SyncReportTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Builds the report and turns the event loop until it is complete.
    static GenerateReportResult generate(const QString& openWalletPath);
    // The report without its first five lines (host, version, system, distributor, date), which
    // are checked for their beginnings.
    static QString body(const QString& report);
    // An empty file of that name in the scratch folder.
    QString walletFile(const QString& name);
    QString folder(const QString& name);
    // Links the wallet to the target (adding the target) in that direction; 3 adds the target only.
    static void link(SyncSetup& setup, const std::shared_ptr<Target>& target, const QString& walletPath,
                     int32_t direction);

    ScratchFolder dir;
};
