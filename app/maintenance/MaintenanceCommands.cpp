#include "app/maintenance/MaintenanceCommands.h"

#include "app/WalletDocument.h"
#include "app/maintenance/CheckFileController.h"
#include "app/maintenance/DebugFlagsController.h"
#include "app/maintenance/ValidateCardsController.h"
#include "appkit/Alert.h"
#include "appkit/BookmarkController.h"
#include "appkit/UserPreferences.h"
#include "appkit/services/CrashReporterService.h"
#include "appkit/services/NeighbourServices.h"
#include "appkit/services/SyncWindowsService.h"

#include <QDateTime>

#include <functional>

namespace {

void tell(const QString& message)
{
    Alert::alertWithTitle(message, QString(), QStringLiteral("OK"), QString()).runModal();
}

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

void decrementBuild()
{
    const int32_t code = UserPreferences::changesVersionCode();
    if (code <= 0)
        return;
    UserPreferences::setChangesVersionCode(code - 1);
    tell(QStringLiteral("Saved Changes Version Code decremented."));
}

struct Command {
    const char* text;
    MaintenanceCommands::Ending ending;
    std::function<void(WalletDocument&)> run;
};

const QList<Command>& commands()
{
    using Ending = MaintenanceCommands::Ending;
    static const QList<Command> list{
        {":resetratingsettings", Ending::Stop, [](WalletDocument&) { resetRatingSettings(); }},
        {":setratingsdatenow", Ending::Stop,
         [](WalletDocument&) {
             UserPreferences::setNextRatingDisplayDate(QDateTime::currentDateTime());
             tell(QStringLiteral("Rating date set to now."));
         }},
        {":toggleratinglottery", Ending::Stop, [](WalletDocument&) { toggleRatingLottery(); }},
        {":removebookmarks", Ending::Stop,
         [](WalletDocument&) {
             BookmarkController().removeAllBookmarks();
             tell(QStringLiteral("All wallet bookmarks have been removed."));
         }},
        {":debugflags", Ending::Stop, [](WalletDocument&) { DebugFlagsController().showDebugFlagsWindow(); }},
        {"::crash-test-1", Ending::Search,
         [](WalletDocument&) {
             if (CrashReporterService* reporter = NeighbourServices::crashReporter())
                 reporter->notifyError(ErrorObject(QStringLiteral("com.zoverivir.Kestrin.Mac"), 408));
         }},
        {"::syncreport", Ending::Search,
         [](WalletDocument& document) {
             if (SyncWindowsService* sync = NeighbourServices::syncWindows())
                 sync->showSyncReportWindowWithOpenWallet(document.walletFile().filePath());
         }},
        {"::decrementbuild", Ending::Search, [](WalletDocument&) { decrementBuild(); }},
        {"::clearwhatsnewhash", Ending::Search,
         [](WalletDocument&) {
             UserPreferences::setChangesContentHash(QString(""));
             tell(QStringLiteral("Changes Content hash reset."));
         }},
        {"::resetdrawer", Ending::Stop,
         [](WalletDocument&) {
             UserPreferences::setPropertiesDrawerWidth(361);
             UserPreferences::setPropertiesValueColumnWidth(167);
             tell(QStringLiteral("Properties drawer reset. Please restart Kestrin."));
         }},
        {"::validatecards", Ending::Search,
         [](WalletDocument& document) {
             ValidateCardsController::showValidateCardsWithParent(document.window(), document.walletFile());
         }},
        {"::checkfile", Ending::Search,
         [](WalletDocument& document) {
             CheckFileController::showCheckFileWithParent(document.window(), document.walletFile());
         }},
    };
    return list;
}

} // namespace

MaintenanceCommands::Ending MaintenanceCommands::run(const QString& text, WalletDocument& document)
{
    for (const Command& command : commands()) {
        if (text == QLatin1String(command.text)) {
            command.run(document);
            return command.ending;
        }
    }
    return Ending::NotACommand;
}
