#pragma once
#include "sync/api/SyncResult.h"
#include "sync/setup/SyncSetupModel.h"

#include <QDateTime>
#include <QString>

#include <memory>
#include <vector>

class SyncDeviceFinder;
class SyncSetup;
struct SyncLocationKinds;

namespace Sync {
class SyncDelegate;
class SyncPasswordCache;
} // namespace Sync

// The entry of a sync run and what the windows ask about runs.
class SyncMain {
public:
    // One sync run over the links, on the calling (sync) thread (SyncRun): the wallets are synced
    // and committed, the sync log written, progress reported to the delegate every 250 ms (its
    // answer cancels), and the run's date and result stored; the result is returned. The delegate
    // may be null: no progress, no to every question, no passwords. A Sync::SyncException ends the
    // run as failed; any other exception leaves here and nothing is stored. The locations make their
    // views with `locations`.
    static SyncResult performSyncOnLinks(const SyncLocationKinds& locations, std::vector<WalletTargetLink> links,
                                         Sync::SyncDelegate* delegate, std::shared_ptr<SyncSetup> setup,
                                         std::shared_ptr<SyncDeviceFinder> availableTargets,
                                         std::shared_ptr<Sync::SyncPasswordCache> passwords = nullptr);

    // The sync folder ("Tandrel" in the data folder, made when missing) / "KestrinSyncLog.html".
    static QString logPath();
    // Where the newest runs' log is: logPath(), or the place the log went when logPath() could not
    // be written.
    static QString currentLogPath();
    // Stored under "lastSyncDate" by the end of a run; invalid before any.
    static QDateTime lastSyncDateTime();
    // Stored under "lastSyncResult": 1 succeeded, 2 finished with messages, 3 failed; 0 before any.
    static int lastSyncResult();
    // Makes the FTP transfers take their time-out path (for tests of it).
    static void forceFtpTransferTimeout(bool force);
    static bool isFtpTransferTimeoutForced();
    // Keeps the time of a software update in the sync context.
    static void onSoftwareUpdate();

    static inline const QString lastSyncDateKey = QStringLiteral("lastSyncDate");
    static inline const QString lastSyncResultKey = QStringLiteral("lastSyncResult");
};
