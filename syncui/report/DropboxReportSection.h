#pragma once
#include "synclocations/dropbox/DropboxAccountAccess.h"
#include "syncui/report/CloudReportSection.h"

#include <QMap>
#include <QStringList>

// The report's Dropbox accounts: each with its e-mail address, name and kind of authorization, and
// its cloud wallets or why they could not be listed. Says "No Dropbox Locations" when the set-up
// has none.
class DropboxReportSection final : public CloudReportSection {
public:
    explicit DropboxReportSection(DropboxAccountAccess access) : m_access(std::move(access)) {}

    bool start(SyncSetup& setup, const std::shared_ptr<CloudReportJoin>& join, QString& report) override;
    QString text() const override;
    bool markFailure(GenerateReportResult& result) const override;

private:
    struct Info {
        QString email;
        QString displayName;
        QString authorizationKind;
    };

    DropboxAccountAccess m_access;
    bool m_haveAccountToList = false;
    QMap<QString, Info> m_info;
    QMap<QString, QStringList> m_wallets;
    QMap<QString, QString> m_error;
};
