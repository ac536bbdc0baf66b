/*
 * Reads and writes settings in two layers: the shared settings store, and an in-memory map of
 * defaults used when the store lacks a key. A read makes sure the map is filled, looks up the
 * default and passes it to the store as the fallback. A write goes to the store alone and may then
 * post the change notification, so the defaults stay as registered for the whole process.
 */
#include "appkit/UserPreferences.h"

#include "base/UserDefaults.h"
#include "base/qt/NotificationCenter.h"

#include <QDate>
#include <QList>
#include <QPair>

namespace {

using Defaults = QList<QPair<QString, QVariant>>;

// The defaults in the order they are registered.
Defaults makeDefaults()
{
    // A valid date long past fills the key until a real one is set, so readers get a date to
    // compare and not a null one.
    const QDateTime notScheduled(QDate(1900, 1, 1), QTime(0, 0), Qt::UTC);
    // Keys must match the accessors' literals letter for letter, case included; nothing checks
    // this at compile time.
    return {
        {"DefaultWalletFile", QString("")},
        {"UseFlexView", false},
        {"LatestBuild", 0},
        {"FlexViewShouldBeHidden", true},
        {"DisableAutomaticBackup", false},
        {"MaxAutomaticBackups", 5},
        {"DisableFillgate", false},
        {"EnableLaunchWindow", true},
        {"EnableClearPasteboardOnClose", true},
        {"DisableCrashReporting", false},
        {"UseSkypeForPhoneLinks", false},
        {"UseClassicIcons", false},
        {"PreferTabs", false},
        {"DefaultWalletVersion", 0},
        {"SyncOnStart", UserPreferences::defaultSyncOnStart()},
        {"SyncOnClose", UserPreferences::defaultSyncOnClose()},
        {"SyncConfirm", UserPreferences::defaultSyncConfirm()},
        {"CloudSyncOnStart", UserPreferences::defaultCloudSyncOnStart()},
        {"CloudSyncOnClose", UserPreferences::defaultCloudSyncOnClose()},
        {"iCloudDriveFolder", QString("~/iCloud Drive")},
        {"DadiDazizuvLength", 14},
        {"DadiDazizuvAllowUppercase", true},
        {"DadiDazizuvAllowLowercase", true},
        {"DadiDazizuvAllowNumbers", true},
        {"DadiDazizuvAllowPunctuation", false},
        {"DadiDazizuvAllowExclusions", false},
        {"DadiDazizuvPunctuation", QString("!@#$^&*()")},
        {"DadiDazizuvExclusions", QString("1Il0oO")},
        {"DadiDazizuvMemoryAid", 0},
        {"DadiDazizuvWarped", false},
        {"DadiDazizuvCopyMemoryAid", true},
        {"ChangesVersionCode", 0},
        {"ChangesContentHash", QString("")},
        {"UpdateIsInstalled", false},
        {"DontAskForRatingAgain", false},
        {"DonAskForRatingUntilUpdate", false},
        {"RatingReminderType", 0},
        {"NextRatingDisplayDate", notScheduled},
        {"Testing_RatingLotteryDisabled", false},
        {"NavigationViewPaneMinimumSize", UserPreferences::stringFromSize(QSize(160, 40))},
        {"CardViewPaneMinimumSize", UserPreferences::stringFromSize(QSize(445, 558))},
        {"PropertiesViewPaneMinimumSize", UserPreferences::stringFromSize(QSize(361, 528))},
        {"PropertiesViewPaneCollapsed", true},
        {"PropertiesDrawerWidth", 361},
        {"PropertiesValueColumnWidth", 167},
        {"ApprovalExplanationDisplayed", false},
        {"writeLogToTandrel", false},
        {"logBonjour", false},
        {"logSyncQaLog", false},
        {"logSyncSetup", false},
        {"logUnitTestFtpServer", false},
    };
}

// Built on first use, so it also works when a setting is read during static initialisation.
QVariantMap& registrationDomain()
{
    static QVariantMap domain;
    return domain;
}

} // namespace

void UserPreferences::initialize()
{
    // The language runs this initialiser once, even with several threads arriving together.
    // Nothing inside it, makeDefaults() included, may call value() or registeredDefault(): both
    // come back to initialize() while it is still running.
    static const bool registered = [] {
        for (const auto& [key, value] : makeDefaults())
            registrationDomain().insert(key, value);
        return true;
    }();
    (void)registered;
}

QVariant UserPreferences::registeredDefault(const QString& key)
{
    initialize();
    // A key that was not registered gives an invalid QVariant, which the typed readers turn into
    // false, 0 or a null string.
    return registrationDomain().value(key);
}

QVariant UserPreferences::value(const QString& key)
{
    return cpplib::UserDefaults::shared().value(key, registeredDefault(key));
}

void UserPreferences::setValue(const QString& key, const QVariant& value)
{
    // Observers hear of a write only when the store answers true, and by then the store has
    // handled it.
    if (cpplib::UserDefaults::shared().setValue(key, value))
        NotificationCenter::defaultCenter().post(didChangeNotification);
}

void UserPreferences::synchronize() { cpplib::UserDefaults::shared().synchronize(); }

QString UserPreferences::stringFromSize(const QSize& size)
{
    // A size of 160 by 40 becomes "{160, 40}".
    return QStringLiteral("{%1, %2}").arg(size.width()).arg(size.height());
}
