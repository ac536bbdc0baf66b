#include "iCloudSyncRun.h"

#include "sync/MessageBoxes.h"
#include "sync/PasswordPrompter.h"
#include "sync/StepCounter.h"
#include "sync/SyncDataFolder.h"
#include "sync/SyncDriver.h"
#include "sync/SyncLocation.h"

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
    Sync::SyncLinkList links(1);
    Sync::SyncLinkInfo& record = links.front();
    record.walletPath = walletPath;
    record.direction = direction;
    record.location = target->location().toStdWString();
    record.kind = Sync::kLocationICloud;
    record.syncLocation = target->syncLocation();
    record.syncDataFolderName = syncDataFolderName;
    record.name = target->name().toStdWString();
    Sync::StepCounter steps;
    steps.total = 2;
    std::atomic<bool> cancelled{false};
    Sync::PasswordPrompter prompter(nullptr);
    prompter.preload(L"Home", L"secret");
    AgreeingMessageBoxes boxes;
    Sync::runSyncDriver(links, cancelled, log, &boxes, steps, &prompter);
    return record.state;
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
