#pragma once
#include "sync/locations/CloudDriveCacheMakers.h"
#include "syncui/report/CloudReportSection.h"

#include <QList>
#include <QMap>
#include <QStringList>

// The report's cloud drives, a part a service: each account with its e-mail address and its cloud
// wallets, asked through a cache of the drive's row made by the makers.
class CloudDriveReportSection final : public CloudReportSection {
public:
    explicit CloudDriveReportSection(Sync::CloudDriveCacheMakers makers) : m_makers(std::move(makers)) {}

    bool start(SyncSetup& setup, const std::shared_ptr<CloudReportJoin>& join, QString& report) override;
    QString text() const override;
    bool markFailure(GenerateReportResult&) const override { return false; }

private:
    struct Account {
        QString email;
        QString name;
        QString location;
        QStringList wallets;
    };

    Sync::CloudDriveCacheMakers m_makers;
    QMap<QString, QList<Account>> m_accounts;
};
