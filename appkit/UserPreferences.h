/*
 * Gives typed access to settings that are stored under string keys. Each getter goes through
 * boolValue(), intValue(), stringValue() or value(), which prefer the user's stored value to the
 * registered default; each setter goes through setValue(), which may post the change notification.
 * The setDefault methods copy a registered default into the store by way of writeDefault(). A
 * key's spelling is repeated in its getter, its setter and the table of defaults, so all of them
 * must change together. The class is all static and keeps no values of its own.
 */
#pragma once
#include <QDateTime>
#include <QSize>
#include <QString>
#include <QVariant>

#include <cstdint>

// The application's named settings, their registered defaults and typed accessors, over the one
// settings store of the program. Defaults live in memory only (the registration domain): a key
// reaches the file only when a setter or a set-default method writes it. Reads come from memory;
// a change reaches the file after a short pause, on synchronize() and when the application quits.
class UserPreferences {
public:
    // Posted on the default notification centre after every setter (Linux has no change
    // notification of its own for the settings store).
    static inline const QString didChangeNotification = QStringLiteral("NSUserDefaultsDidChangeNotification");

    // Registers the defaults once per process; every accessor makes sure it ran.
    static void initialize();
    // Ignores what the user has stored; invalid when the key was not registered.
    static QVariant registeredDefault(const QString& key);
    // The registered default unless the user's store holds the key.
    static QVariant value(const QString& key);
    // Also the way to write keys that have no setter of their own, such as
    // EnableClearPasteboardOnClose.
    static void setValue(const QString& key, const QVariant& value);
    // Writes the changes now (for another process about to read the file).
    static void synchronize();
    // If the store hands back text, Qt reads an empty text, "0" and "false" as false and other
    // text as true.
    static bool boolValue(const QString& key) { return value(key).toBool(); }
    // Reads 64 bits and keeps the low 32, so a stored 4294967310 comes back as 14. Text that is
    // not a number gives 0.
    static int32_t intValue(const QString& key) { return static_cast<int32_t>(value(key).toLongLong()); }
    static QString stringValue(const QString& key) { return value(key).toString(); }
    // "{width, height}", the way the size keys are stored.
    static QString stringFromSize(const QSize& size);

    static bool disableAutomaticBackup() { return boolValue("DisableAutomaticBackup"); }
    static void setDisableAutomaticBackup(bool on) { setValue("DisableAutomaticBackup", on); }
    // 5 until set. Neither accessor checks the range, so a zero or negative number comes back as
    // stored.
    static int32_t maxAutomaticBackups() { return intValue("MaxAutomaticBackups"); }
    static void setMaxAutomaticBackups(int32_t n) { setValue("MaxAutomaticBackups", n); }
    static bool disableFillgate() { return boolValue("DisableFillgate"); }
    static void setDisableFillgate(bool on) { setValue("DisableFillgate", on); }
    // True until the user's store says otherwise.
    static bool enableLaunchWindow() { return boolValue("EnableLaunchWindow"); }
    static void setEnableLaunchWindow(bool on) { setValue("EnableLaunchWindow", on); }
    // Read only here: a change has to go through setValue() with the key.
    static bool enableClearPasteboardOnClose() { return boolValue("EnableClearPasteboardOnClose"); }
    static bool disableCrashReporting() { return boolValue("DisableCrashReporting"); }
    static void setDisableCrashReporting(bool on) { setValue("DisableCrashReporting", on); }
    static bool useSkypeForPhoneLinks() { return boolValue("UseSkypeForPhoneLinks"); }
    static void setUseSkypeForPhoneLinks(bool on) { setValue("UseSkypeForPhoneLinks", on); }
    static bool useClassicIcons() { return boolValue("UseClassicIcons"); }
    static void setUseClassicIcons(bool on) { setValue("UseClassicIcons", on); }
    static bool preferTabs() { return boolValue("PreferTabs"); }
    static void setPreferTabs(bool on) { setValue("PreferTabs", on); }
    // 0 until a version is set.
    static int32_t defaultWalletVersion() { return intValue("DefaultWalletVersion"); }
    static void setDefaultWalletVersion(int32_t version) { setValue("DefaultWalletVersion", version); }

    // These five fixed values feed the table of defaults and run while it is being registered, so
    // they must not read a setting themselves.
    static bool defaultSyncOnStart() { return false; }
    static bool defaultSyncOnClose() { return false; }
    static int32_t defaultSyncConfirm() { return 2; }
    // The cloud pair starts out on, while the plain sync pair above starts out off.
    static bool defaultCloudSyncOnStart() { return true; }
    static bool defaultCloudSyncOnClose() { return true; }
    // The setting in force, unlike defaultSyncOnStart(), which does not change with the user's
    // choice.
    static bool syncOnStart() { return boolValue("SyncOnStart"); }
    static void setSyncOnStart(bool on) { setValue("SyncOnStart", on); }
    static bool syncOnClose() { return boolValue("SyncOnClose"); }
    static void setSyncOnClose(bool on) { setValue("SyncOnClose", on); }
    // 2 until set; the number is passed through in both directions without a check.
    static int32_t syncConfirm() { return intValue("SyncConfirm"); }
    static void setSyncConfirm(int32_t value) { setValue("SyncConfirm", value); }
    static bool cloudSyncOnStart() { return boolValue("CloudSyncOnStart"); }
    static void setCloudSyncOnStart(bool on) { setValue("CloudSyncOnStart", on); }
    static bool cloudSyncOnClose() { return boolValue("CloudSyncOnClose"); }
    static void setCloudSyncOnClose(bool on) { setValue("CloudSyncOnClose", on); }
    // The folder a desktop sync client keeps in step with iCloud Drive; a leading "~" is the home
    // folder. The sync locations read the same key of the settings store.
    static QString iCloudDriveFolder() { return stringValue("iCloudDriveFolder"); }
    // Stored as given: a leading "~" is not expanded here and comes back from the getter
    // unchanged.
    static void setICloudDriveFolder(const QString& folder) { setValue("iCloudDriveFolder", folder); }

    // The password generator's settings.
    static int32_t dadiDazizuvLength() { return intValue("DadiDazizuvLength"); }
    // Takes any number; the limits of a usable length are the caller's to keep.
    static void setDadiDazizuvLength(int32_t n) { setValue("DadiDazizuvLength", n); }
    // Stores 14 as if the user had chosen it. The key is not removed, so a later change of the
    // registered default would not reach this user.
    static void setDefaultDadiDazizuvLength() { writeDefault("DadiDazizuvLength"); }
    static bool dadiDazizuvAllowUppercase() { return boolValue("DadiDazizuvAllowUppercase"); }
    static void setDadiDazizuvAllowUppercase(bool on) { setValue("DadiDazizuvAllowUppercase", on); }
    // Like the other setDefault methods, resets this one key only; a full reset has to call each
    // of them.
    static void setDefaultDadiDazizuvAllowUppercase() { writeDefault("DadiDazizuvAllowUppercase"); }
    static bool dadiDazizuvAllowLowercase() { return boolValue("DadiDazizuvAllowLowercase"); }
    static void setDadiDazizuvAllowLowercase(bool on) { setValue("DadiDazizuvAllowLowercase", on); }
    static void setDefaultDadiDazizuvAllowLowercase() { writeDefault("DadiDazizuvAllowLowercase"); }
    static bool dadiDazizuvAllowNumbers() { return boolValue("DadiDazizuvAllowNumbers"); }
    static void setDadiDazizuvAllowNumbers(bool on) { setValue("DadiDazizuvAllowNumbers", on); }
    static void setDefaultDadiDazizuvAllowNumbers() { writeDefault("DadiDazizuvAllowNumbers"); }
    // Off by default, although a punctuation set is registered. Switch and set are separate keys,
    // so turning the switch off leaves the user's set in place.
    static bool dadiDazizuvAllowPunctuation() { return boolValue("DadiDazizuvAllowPunctuation"); }
    static void setDadiDazizuvAllowPunctuation(bool on) { setValue("DadiDazizuvAllowPunctuation", on); }
    static void setDefaultDadiDazizuvAllowPunctuation() { writeDefault("DadiDazizuvAllowPunctuation"); }
    // Independent of the exclusion characters in the same way.
    static bool dadiDazizuvAllowExclusions() { return boolValue("DadiDazizuvAllowExclusions"); }
    static void setDadiDazizuvAllowExclusions(bool on) { setValue("DadiDazizuvAllowExclusions", on); }
    static void setDefaultDadiDazizuvAllowExclusions() { writeDefault("DadiDazizuvAllowExclusions"); }
    static QString dadiDazizuvPunctuation() { return stringValue("DadiDazizuvPunctuation"); }
    // Storing an empty text does not bring the default set back, since the store then holds the
    // key; setDefaultDadiDazizuvPunctuation() does.
    static void setDadiDazizuvPunctuation(const QString& s) { setValue("DadiDazizuvPunctuation", s); }
    static void setDefaultDadiDazizuvPunctuation() { writeDefault("DadiDazizuvPunctuation"); }
    // The registered set, "1Il0oO", is made of characters that are easily mistaken for one
    // another.
    static QString dadiDazizuvExclusions() { return stringValue("DadiDazizuvExclusions"); }
    static void setDadiDazizuvExclusions(const QString& s) { setValue("DadiDazizuvExclusions", s); }
    static void setDefaultDadiDazizuvExclusions() { writeDefault("DadiDazizuvExclusions"); }
    static int32_t dadiDazizuvMemoryAid() { return intValue("DadiDazizuvMemoryAid"); }
    // The number is stored without a check; 0 is the registered value.
    static void setDadiDazizuvMemoryAid(int32_t n) { setValue("DadiDazizuvMemoryAid", n); }
    static void setDefaultDadiDazizuvMemoryAid() { writeDefault("DadiDazizuvMemoryAid"); }
    static bool dadiDazizuvWarped() { return boolValue("DadiDazizuvWarped"); }
    static void setDadiDazizuvWarped(bool on) { setValue("DadiDazizuvWarped", on); }
    static void setDefaultDadiDazizuvWarped() { writeDefault("DadiDazizuvWarped"); }
    // On by default, unlike the warped setting.
    static bool dadiDazizuvCopyMemoryAid() { return boolValue("DadiDazizuvCopyMemoryAid"); }
    static void setDadiDazizuvCopyMemoryAid(bool on) { setValue("DadiDazizuvCopyMemoryAid", on); }
    static void setDefaultDadiDazizuvCopyMemoryAid() { writeDefault("DadiDazizuvCopyMemoryAid"); }

    static int32_t changesVersionCode() { return intValue("ChangesVersionCode"); }
    // Version code and content hash are written separately, so an observer of the first write may
    // still read the old hash.
    static void setChangesVersionCode(int32_t code) { setValue("ChangesVersionCode", code); }
    static QString changesContentHash() { return stringValue("ChangesContentHash"); }
    static void setChangesContentHash(const QString& hash) { setValue("ChangesContentHash", hash); }
    static bool updateIsInstalled() { return boolValue("UpdateIsInstalled"); }
    static void setUpdateIsInstalled(bool on) { setValue("UpdateIsInstalled", on); }
    static bool dontAskForRatingAgain() { return boolValue("DontAskForRatingAgain"); }
    static void setDontAskForRatingAgain(bool on) { setValue("DontAskForRatingAgain", on); }
    // The stored key lacks the "t" of the accessor names.
    static bool dontAskForRatingUntilUpdate() { return boolValue("DonAskForRatingUntilUpdate"); }
    // Getter, setter and registered default share this spelling; correcting it would leave answers
    // already stored under the old key unread.
    static void setDontAskForRatingUntilUpdate(bool on) { setValue("DonAskForRatingUntilUpdate", on); }
    static int32_t ratingReminderType() { return intValue("RatingReminderType"); }
    static void setRatingReminderType(int32_t type) { setValue("RatingReminderType", type); }
    // The first of January 1900, UTC, until a date is set, so it is valid from the start. A stored
    // value that cannot be converted gives a null date.
    static QDateTime nextRatingDisplayDate() { return value("NextRatingDisplayDate").toDateTime(); }
    static void setNextRatingDisplayDate(const QDateTime& date) { setValue("NextRatingDisplayDate", date); }
    // The key carries a "Testing_" prefix that the accessor names leave out.
    static bool ratingLotteryDisabled() { return boolValue("Testing_RatingLotteryDisabled"); }
    static void setRatingLotteryDisabled(bool on) { setValue("Testing_RatingLotteryDisabled", on); }

    // The key says "ViewPane" where the accessors say "View". True until set.
    static bool propertiesViewCollapsed() { return boolValue("PropertiesViewPaneCollapsed"); }
    static void setPropertiesViewCollapsed(bool on) { setValue("PropertiesViewPaneCollapsed", on); }
    // 361 until set, the same number as the width in the default PropertiesViewPaneMinimumSize;
    // nothing ties the two, so a change to one does not move the other.
    static int32_t propertiesDrawerWidth() { return intValue("PropertiesDrawerWidth"); }
    static void setPropertiesDrawerWidth(int32_t w) { setValue("PropertiesDrawerWidth", w); }
    static int32_t propertiesValueColumnWidth() { return intValue("PropertiesValueColumnWidth"); }
    static void setPropertiesValueColumnWidth(int32_t w) { setValue("PropertiesValueColumnWidth", w); }
    // False until something records that the explanation was displayed.
    static bool approvalExplanationDisplayed() { return boolValue("ApprovalExplanationDisplayed"); }
    static void setApprovalExplanationDisplayed(bool on) { setValue("ApprovalExplanationDisplayed", on); }

    // The five debug switches all start out false. Their keys begin in lower case and lack the
    // "debugFlags" of the accessors, which matters when a key is edited by hand in the settings
    // file.
    static bool debugFlagsWriteLogToTandrel() { return boolValue("writeLogToTandrel"); }
    static void setDebugFlagsWriteLogToTandrel(bool on) { setValue("writeLogToTandrel", on); }
    static bool debugFlagsLogBonjour() { return boolValue("logBonjour"); }
    static void setDebugFlagsLogBonjour(bool on) { setValue("logBonjour", on); }
    static bool debugFlagsLogSyncQaLog() { return boolValue("logSyncQaLog"); }
    static void setDebugFlagsLogSyncQaLog(bool on) { setValue("logSyncQaLog", on); }
    static bool debugFlagsLogSyncSetup() { return boolValue("logSyncSetup"); }
    static void setDebugFlagsLogSyncSetup(bool on) { setValue("logSyncSetup", on); }
    static bool debugFlagsLogUnitTestFtpServer() { return boolValue("logUnitTestFtpServer"); }
    static void setDebugFlagsLogUnitTestFtpServer(bool on) { setValue("logUnitTestFtpServer", on); }

private:
    // Writes through setValue(), so a reset is announced like any other change. The key must be a
    // registered one, otherwise an invalid value would be written; the callers above all pass
    // registered keys.
    static void writeDefault(const QString& key) { setValue(key, registeredDefault(key)); }
};
