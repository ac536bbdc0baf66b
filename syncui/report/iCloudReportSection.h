#pragma once
#include "syncui/report/CloudReportSection.h"

#include <QStringList>

// The report's iCloud Drive: the cloud wallets of the set-up's first iCloud location, or that its
// folder could not be read.
class iCloudReportSection final : public CloudReportSection {
public:
    bool start(SyncSetup& setup, const std::shared_ptr<CloudReportJoin>& join, QString& report) override;
    QString text() const override;
    bool markFailure(GenerateReportResult& result) const override;

private:
    bool m_haveAccountToList = false;
    QStringList m_wallets;
};
