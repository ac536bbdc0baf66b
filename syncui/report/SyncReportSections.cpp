/*
 * Builds the parts of the report that need no network, as plain functions that keep nothing
 * between calls. The header ends with a line break and every later section starts with one, so the
 * texts can simply be appended in order. The wallet paths are collected once from the set-up's
 * links and handed to both the wallet and the location section, which therefore speak of the same
 * wallets in the same order. Labels are fixed English; the date and time follow the user's locale.
 */
#include "syncui/report/SyncReportSections.h"

#include "appkit/AppBundle.h"
#include "appkit/UserPreferences.h"
#include "sync/locations/Target.h"
#include "sync/setup/SyncSetup.h"
#include "syncui/manager/LocationKindWindows.h"

#include <QDateTime>
#include <QFileInfo>
#include <QLocale>
#include <QRegularExpression>
#include <QSysInfo>

namespace syncreport {

namespace {

QString enabledText(bool on) { return on ? QStringLiteral("enabled") : QStringLiteral("disabled"); }

QString confirmText(int32_t confirm)
{
    switch (confirm) {
    case 0: return QStringLiteral("Never");
    case 1: return QStringLiteral("Always");
    case 2: return QStringLiteral("Only with multiple files syncing");
    // A stored value outside 0 to 2 still yields a line in the report.
    default: return QStringLiteral("Unknown");
    }
}

QString directionText(int32_t direction)
{
    switch (direction) {
    case 0: return QStringLiteral("Sync");
    case 1: return QStringLiteral("Source overwrites Target");
    case 2: return QStringLiteral("Target overwrites Source");
    // The locations section skips direction 3 before asking, so this stands for values outside 0
    // to 3.
    default: return QStringLiteral("n/a");
    }
}

// Qt has no medium time style: the long one (with seconds) without its time zone.
QString mediumTimeFormat(const QLocale& locale)
{
    QString format = locale.timeFormat(QLocale::LongFormat);
    // In a time format the letter t stands for the zone. "HH:mm:ss t" becomes "HH:mm:ss", the
    // space before the zone going with it.
    format.remove(QRegularExpression(QStringLiteral("\\s*t+\\s*")));
    return format.trimmed();
}

QString displayPath(const QUrl& url) { return url.isLocalFile() ? url.toLocalFile() : url.path(QUrl::FullyDecoded); }

} // namespace

QString headerSection()
{
    const QString host = QSysInfo::machineHostName();
    const QLocale locale;
    const QString now = locale.toString(QDateTime::currentDateTime(),
                                        locale.dateFormat(QLocale::LongFormat) + ' ' + mediumTimeFormat(locale));
    return QStringLiteral("Sync Report for: ") + (host.isEmpty() ? QStringLiteral("No name") : host) + '\n' +
           QStringLiteral("Kestrin for Linux, Version ") + AppBundle::shortVersionString() + QStringLiteral(" build ") +
           QString::number(AppBundle::buildVersion()) + '\n' + QStringLiteral("Linux ") +
           QSysInfo::prettyProductName() + QStringLiteral(" (kernel ") + QSysInfo::kernelVersion() +
           QStringLiteral(")\n") + QStringLiteral("Distribution: Velmo Software\n") + now + '\n';
}

QString openWalletSection(const QString& openWalletPath)
{
    return QStringLiteral("\nOpen wallet: ") + openWalletPath + '\n';
}

QString recentWalletsSection(const QList<QUrl>& recentDocuments)
{
    QString text = QStringLiteral("\nRecent Wallets:\n\n");
    for (const QUrl& url : recentDocuments)
        text += QStringLiteral("  ") + displayPath(url) + '\n';
    if (recentDocuments.isEmpty())
        text += QStringLiteral("  Empty\n");
    return text;
}

QString syncOptionsSection()
{
    return QStringLiteral("\nSync Options:\n\n") + QStringLiteral("  Cloud Sync: Start - ") +
           enabledText(UserPreferences::cloudSyncOnStart()) + QStringLiteral(", Close - ") +
           enabledText(UserPreferences::cloudSyncOnClose()) + '\n' + QStringLiteral("  Other Sync: Start - ") +
           enabledText(UserPreferences::syncOnStart()) + QStringLiteral(", Close - ") +
           enabledText(UserPreferences::syncOnClose()) + '\n' + QStringLiteral("  Confirm: ") +
           confirmText(UserPreferences::syncConfirm()) + '\n';
}

QStringList syncedWalletPaths(SyncSetup& setup)
{
    QStringList paths;
    for (const WalletTargetLink& link : setup.walletTargetLinks().getAll()) {
        // A wallet linked to two locations comes up twice: links for A, B and A give A, B. The
        // comparison is exact, so paths that differ in case count as two, and links without a path
        // are left out.
        if (!link.walletPath.isEmpty() && !paths.contains(link.walletPath))
            paths << link.walletPath;
    }
    return paths;
}

QString syncedWalletsSection(const QStringList& syncedPaths, const QString& openWalletPath)
{
    QString text = QStringLiteral("\nSynced Wallets:\n\n");
    // Returns before the remark about the open wallet, which is made only when at least one wallet
    // is synced.
    if (syncedPaths.isEmpty())
        return text + QStringLiteral("  None\n");
    for (const QString& path : syncedPaths)
        text += QStringLiteral("  ") + path +
                (QFileInfo::exists(path) ? QStringLiteral("\n") : QStringLiteral(" - (does not exist)\n"));
    // The open wallet is found by its exact path text, so it must be spelled as in the link.
    if (!syncedPaths.contains(openWalletPath))
        text += QStringLiteral("\n* Currently open wallet \"") + openWalletPath +
                QStringLiteral("\" is not configured to sync.\n");
    return text;
}

QString locationKindText(const Target& target)
{
    const syncui::LocationKindWindows* windows = syncui::windowsOfKind(target.kind());
    if (!windows)
        return QString();
    const QString heading = QString::fromLatin1(windows->reportHeading);
    // Only a heading with a place for the service name goes through arg(), which warns when there
    // is no marker to fill. "Cloud Sync (%1)" with the service "Dropbox" gives "Cloud Sync
    // (Dropbox)".
    return heading.contains(QStringLiteral("%1")) ? heading.arg(target.serviceName()) : heading;
}

QString syncLocationsSection(SyncSetup& setup, const QStringList& syncedPaths)
{
    if (setup.targetLinksArray().empty())
        return QStringLiteral("\nSync Locations:\n\n  None\n");
    QString text = QStringLiteral("\nSync Locations:\n");
    for (const std::shared_ptr<TargetLinks>& links : setup.targetLinksArray()) {
        const Target& target = *links->target;
        const QString name = target.userFriendlyName();
        text += QStringLiteral("\n  ") + locationKindText(target) + QStringLiteral(", ") +
                (name.isEmpty() ? QStringLiteral("unknown name") : name);
        // A folder's name does not tell where it lies, so its location is added.
        if (target.isPlainFolder())
            text += QStringLiteral(" (") + target.location() + ')';
        text += '\n';
        bool listed = false;
        for (const QString& path : syncedPaths) {
            for (const WalletTargetLink& link : setup.targetQuickList().getWalletTargetLinksForWallet(path)) {
                // A link belongs under this location when its target bears the same friendly name.
                // The path is compared again, so only links stored under exactly this path count,
                // and direction 3 is passed over.
                if (link.target->userFriendlyName() != name || link.direction == 3 || link.walletPath != path)
                    continue;
                text += QStringLiteral("    ") + path + QStringLiteral(" - ") + directionText(link.direction) + '\n';
                listed = true;
                // The first fitting link settles the wallet, which keeps it to one line for each
                // location.
                break;
            }
        }
        // Also reached when the location has links but all of them were passed over, for instance
        // because of direction 3.
        if (!listed)
            text += QStringLiteral("    None\n");
    }
    return text;
}

} // namespace syncreport
