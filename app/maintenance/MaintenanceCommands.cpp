/*
 * Matches the search text against a fixed table of commands and runs the one that equals it. Each
 * entry pairs its text with an action and with what the caller does next: stop, or search for the
 * text as well. Actions get the document and services through the target passed to each run, so
 * the table itself holds no wallet state. Most of the short ones change a stored preference and
 * confirm it in an alert.
 */
#include "app/maintenance/MaintenanceCommands.h"

#include "app/WalletDocument.h"
#include "app/WalletDocumentController.h"
#include "app/maintenance/CheckFileController.h"
#include "app/maintenance/DebugFlagsController.h"
#include "app/maintenance/ValidateCardsController.h"
#include "appkit/Alert.h"
#include "appkit/BookmarkController.h"
#include "appkit/UserPreferences.h"
#include "appkit/services/CrashReporterService.h"
#include "appkit/services/SyncWindowsService.h"

#include <QDateTime>

#include <functional>

namespace {

// Has no parent window and returns only after the alert is dismissed, so a command that ends in a
// search reaches it after that.
void tell(const QString& message)
{
    Alert::alertWithTitle(message, QString(), QStringLiteral("OK"), QString()).runModal();
}

// Clears every rating flag set here and puts the next display date at the start of 1900, a date
// already past, rather than leaving it unset.
void resetRatingSettings()
{
    UserPreferences::setDontAskForRatingAgain(false);
    UserPreferences::setDontAskForRatingUntilUpdate(false);
    UserPreferences::setRatingReminderType(0);
    UserPreferences::setUpdateIsInstalled(false);
    UserPreferences::setNextRatingDisplayDate(QDateTime(QDate(1900, 1, 1), QTime(0, 0)));
    UserPreferences::setRatingLotteryDisabled(false);
    tell(QStringLiteral("Rating settings have been set back to defaults."));
}

// Flips the stored flag and reports the new state. Only disabling also clears the "until update"
// flag; enabling leaves that one as it was.
void toggleRatingLottery()
{
    const bool disabled = !UserPreferences::ratingLotteryDisabled();
    UserPreferences::setRatingLotteryDisabled(disabled);
    if (disabled) {
        UserPreferences::setDontAskForRatingUntilUpdate(false);
        tell(QStringLiteral("Rating lottery has been disabled. The rating lottery will not be used the next time "
                            "Kestrin is started."));
    } else {
        tell(QStringLiteral("Rating lottery has been enabled. The rating lottery will be used the next time Kestrin "
                            "is started."));
    }
}

// Lowers the stored code by one, so 5 becomes 4. At zero or below it returns without a change and
// without an alert, which keeps the code from going negative.
void decrementBuild()
{
    const int32_t code = UserPreferences::changesVersionCode();
    if (code <= 0)
        return;
    UserPreferences::setChangesVersionCode(code - 1);
    tell(QStringLiteral("Saved Changes Version Code decremented."));
}

// `text` must outlive the table, as only the pointer is kept; the string literals used below do.
struct Command {
    const char* text;
    MaintenanceCommands::Ending ending;
    std::function<void(const MaintenanceCommands::Target&)> run;
};

const QList<Command>& commands()
{
    using Ending = MaintenanceCommands::Ending;
    // Built on the first call and shared by later ones, so the actions capture nothing and take
    // the target as an argument. The number of colons does not decide the ending: "::resetdrawer"
    // stops although the other "::" commands go on to a search.
    static const QList<Command> list{
        {":resetratingsettings", Ending::Stop, [](const MaintenanceCommands::Target&) { resetRatingSettings(); }},
        {":setratingsdatenow", Ending::Stop,
         [](const MaintenanceCommands::Target&) {
             UserPreferences::setNextRatingDisplayDate(QDateTime::currentDateTime());
             tell(QStringLiteral("Rating date set to now."));
         }},
        {":toggleratinglottery", Ending::Stop, [](const MaintenanceCommands::Target&) { toggleRatingLottery(); }},
        {":removebookmarks", Ending::Stop,
         [](const MaintenanceCommands::Target&) {
             BookmarkController().removeAllBookmarks();
             tell(QStringLiteral("All wallet bookmarks have been removed."));
         }},
        {":debugflags", Ending::Stop,
         [](const MaintenanceCommands::Target&) { DebugFlagsController().showDebugFlagsWindow(); }},
        {"::crash-test-1", Ending::Search,
         [](const MaintenanceCommands::Target& target) {
             target.crashReporter.notifyError(ErrorObject(QStringLiteral("com.zoverivir.Kestrin.Mac"), 408));
         }},
        {"::syncreport", Ending::Search,
         [](const MaintenanceCommands::Target& target) {
             // Without a shared document controller no report is opened, but the text is still
             // searched for.
             if (const WalletDocumentController* documents = WalletDocumentController::shared())
                 target.syncWindows.showSyncReportWindowWithOpenWallet(target.document.walletFile().filePath(),
                                                                       *documents);
         }},
        {"::decrementbuild", Ending::Search, [](const MaintenanceCommands::Target&) { decrementBuild(); }},
        {"::clearwhatsnewhash", Ending::Search,
         [](const MaintenanceCommands::Target&) {
             UserPreferences::setChangesContentHash(QString(""));
             tell(QStringLiteral("Changes Content hash reset."));
         }},
        {"::resetdrawer", Ending::Stop,
         [](const MaintenanceCommands::Target&) {
             // Stores the drawer's widths only; the message asks for a restart because nothing
             // here resizes a drawer already open.
             UserPreferences::setPropertiesDrawerWidth(361);
             UserPreferences::setPropertiesValueColumnWidth(167);
             tell(QStringLiteral("Properties drawer reset. Please restart Kestrin."));
         }},
        {"::validatecards", Ending::Search,
         [](const MaintenanceCommands::Target& target) {
             // The window is opened without waiting for it to close, so the search that follows
             // runs while it is up.
             ValidateCardsController::showValidateCardsWithParent(target.document.window(),
                                                                  target.document.walletFile());
         }},
        {"::checkfile", Ending::Search,
         [](const MaintenanceCommands::Target& target) {
             CheckFileController::showCheckFileWithParent(target.document.window(), target.document.walletFile());
         }},
    };
    return list;
}

} // namespace

MaintenanceCommands::Ending MaintenanceCommands::run(const QString& text, const Target& target)
{
    for (const Command& command : commands()) {
        // The whole text has to match: a trailing space or a missing colon makes it an ordinary
        // search.
        if (text == QLatin1String(command.text)) {
            command.run(target);
            // The ending comes from the static table, not from the target, so it can be read
            // whatever the action did to the document.
            return command.ending;
        }
    }
    return Ending::NotACommand;
}
