#pragma once
#include "sync/CloudDriveCacheMakers.h"
#include "sync/TargetClassTable.h"
#include "synclocations/dropbox/DropboxAccountAccess.h"
#include "syncui/report/SyncReportResult.h"

#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <functional>
#include <memory>

class SyncSetup;
struct SyncLocationKinds;

// Gathers, as one plain text for support, the program and system versions, the open and recent
// wallets, the sync options, the synced wallets, every location with its links, the cloud accounts
// with their cloud wallets and the last sync log. The cloud accounts are asked over the network
// all at once; the report is finished when the last answer has arrived. Main thread only; held
// through std::shared_ptr, and kept alive by its queries while they run.
class SyncReport : public std::enable_shared_from_this<SyncReport> {
public:
    using Completion = std::function<void(const GenerateReportResult&)>;

    // The saved set-up is read with the locations' table of target classes; the cloud drives'
    // accounts are asked through caches of the locations' makers, the Dropbox accounts through the
    // locations' Dropbox access.
    static std::shared_ptr<SyncReport> create(const SyncLocationKinds& locations);

    // Builds the report for the open wallet; the completion is called once, on this thread.
    void generate(const QString& openWalletPath, const QList<QUrl>& recentWallets, Completion completion);

private:
    struct DropboxInfo {
        QString email;
        QString displayName;
        QString authorizationKind;
    };
    struct CloudInfo {
        QString email;
        QString name;
        QString location;
        QStringList wallets;
    };

    explicit SyncReport(const SyncLocationKinds& locations);

    void startDropboxQueries(SyncSetup& setup);
    void startiCloudQuery(SyncSetup& setup);
    void startOtherCloudQueries(SyncSetup& setup);
    // The queries' join: the report is finished when the last one has left.
    void enter() { ++m_pending; }
    void leave();
    void appendCloudSections();
    void finish();

    Sync::CloudDriveCacheMakers m_cloudDriveCaches;
    Sync::TargetClassTable m_targetClasses;
    DropboxAccountAccess m_dropboxAccess;
    QString m_report;
    Completion m_completion;
    int m_pending = 0;

    QMap<QString, DropboxInfo> m_dropboxInfo;
    QMap<QString, QStringList> m_dropboxWallets;
    QMap<QString, QString> m_dropboxError;
    QStringList m_iCloudWallets;
    QMap<QString, QList<CloudInfo>> m_cloudInfo;
    bool m_haveDropboxAccountToList = false;
    bool m_haveiCloudAccountToList = false;
    bool m_haveOtherCloudAccountToList = false;
    bool m_hasDropboxError = false;
    bool m_hasiCloudError = false;
    QString m_errorMessage;
};
