#pragma once
#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>

class SyncSetup;
class Target;

// The parts of the sync report that need no network, each as the text it adds.
namespace syncreport {

// Host, program version, system, distributor and the current date and time.
QString headerSection();
QString openWalletSection(const QString& openWalletPath);
QString recentWalletsSection(const QList<QUrl>& recentDocuments);
// The sync options as the preferences hold them.
QString syncOptionsSection();

// Every wallet path the set-up's links name, once each, in the order first met.
QStringList syncedWalletPaths(SyncSetup& setup);
// The synced wallets, whether their files exist, and whether the open wallet is among them.
QString syncedWalletsSection(const QStringList& syncedPaths, const QString& openWalletPath);
// Every location with the wallets that sync with it and their direction.
QString syncLocationsSection(SyncSetup& setup, const QStringList& syncedPaths);
// "Folder Sync", "Cloud Sync (Dropbox)" ...; empty for a kind the report does not know.
QString locationKindText(const Target& target);

} // namespace syncreport
