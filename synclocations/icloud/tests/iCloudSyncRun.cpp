/*
 * Runs the sync driver on links built by hand, without a saved set-up. Each computer becomes one
 * link record, and the driver gets all the records in one call, so links can share work within a
 * run. The driver leaves each link's result in its record, from which the states are read back in
 * the order of the computers. Preloaded answers stand in for the user.
 */
#include "iCloudSyncRun.h"

#include "sync/delegate/MessageBoxes.h"
#include "sync/delegate/StepCounter.h"
#include "sync/driver/SyncDataFolder.h"
#include "sync/driver/SyncDriver.h"
#include "sync/locations/SyncLocation.h"
#include "sync/passwords/PasswordPrompter.h"
#include "sync/testing/PlainRun.h"

#include <atomic>

namespace {

class AgreeingMessageBoxes : public Sync::MessageBoxes {
public:
    int walletDoesntExistShouldWeCreateIt(const wchar_t*, const wchar_t*) override { return Sync::kAnswerYes; }
    const wchar_t* iPhoneNotReady(const wchar_t*, unsigned) override { return nullptr; }
};

} // namespace

uint32_t iCloudTestComputer::sync(uint32_t direction, synctesting::RecordingLog& log)
{
    // One computer gives exactly one state, so front() has an element to return.
    return syncLinks({this}, direction, log).front();
}

std::vector<uint32_t> syncLinks(const std::vector<const iCloudTestComputer*>& computers, uint32_t direction,
                                synctesting::RecordingLog& log)
{
    Sync::SyncLinkList links;
    for (const iCloudTestComputer* computer : computers) {
        Sync::SyncLinkInfo record;
        record.walletPath = computer->walletPath;
        record.direction = direction;
        record.location = computer->target->location().toStdWString();
        record.kind = Sync::kLocationICloud;
        record.syncLocation = computer->target->syncLocation();
        record.syncDataFolderName = computer->syncDataFolderName;
        record.name = computer->target->name().toStdWString();
        links.push_back(record);
    }
    Sync::StepCounter steps;
    steps.total = 2;
    std::atomic<bool> cancelled{false};
    Sync::PasswordPrompter prompter(nullptr);
    // The password is filed under Home, the wallet name that a view of Home.wlt reports, so the
    // tests' wallets keep that file name.
    prompter.preload(L"Home", L"secret");
    AgreeingMessageBoxes boxes;
    Sync::runSyncDriver(links, synctesting::plainRun(), cancelled, log, &boxes, steps, &prompter);
    std::vector<uint32_t> states;
    // Read only after the driver returns, since it fills in the state of these same records.
    for (const Sync::SyncLinkInfo& record : links)
        states.push_back(record.state);
    return states;
}

QString iCloudTestComputer::syncDataFolder() const
{
    return QString::fromStdWString(Sync::makeSyncDataFolder(syncDataFolderName));
}

std::string linesOf(const synctesting::RecordingLog& log)
{
    std::string text;
    for (const auto& line : log.lines)
        text += std::to_string(line.kind) + ": " + QString::fromStdWString(line.text).toStdString() + "\n";
    return text;
}
