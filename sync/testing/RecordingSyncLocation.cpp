/*
 * Each hook first writes its journal entry through record and then asks answer for the outcome, so
 * a hook that throws or refuses still leaves its trace. createWalletView also notes every view it
 * makes in m_made, which the two ownership questions look up later. A test sets refuse, throwIn,
 * makeView and onAfterSync beforehand and reads the journal and the recorded vectors afterwards.
 */
#include "sync/testing/RecordingSyncLocation.h"

#include "base/PathUtils.h"
#include "sync/log/SyncException.h"
#include "sync/testing/FolderCopyWalletView.h"
#include "sync/views/LastSyncView.h"

#include <QString>

namespace synctesting {

RecordingSyncLocation::RecordingSyncLocation(const wchar_t* name, const wchar_t* location,
                                             std::shared_ptr<std::vector<std::string>> journal)
    : SyncLocation(Sync::kLocationFolder, name, location), journal(std::move(journal))
{}

std::unique_ptr<Sync::SyncLocation> RecordingSyncLocation::clone() const
{
    auto copy = std::make_unique<RecordingSyncLocation>(getName().c_str(), getLocation().c_str(), journal);
    // The clone shares the journal but starts with empty records: m_made, the vectors and
    // onAfterSync are not carried over, so it does not own views made by the original.
    copy->refuse = refuse;
    copy->throwIn = throwIn;
    copy->makeView = makeView;
    return copy;
}

void RecordingSyncLocation::record(const std::string& hook, const std::string& detail)
{
    // A null journal turns recording off. With a detail the entry has three parts, such as "A
    // beforeSync 1" for a location named A.
    if (journal)
        journal->push_back(QString::fromStdWString(getName()).toStdString() + " " + hook +
                           (detail.empty() ? "" : " " + detail));
}

bool RecordingSyncLocation::answer(const std::string& hook)
{
    // Throwing comes before refusing, so a hook named in both throws.
    if (throwIn == hook)
        throw Sync::SyncExceptionEx(100, getLocation().c_str());
    return refuse.count(hook) == 0;
}

std::unique_ptr<Sync::WalletView> RecordingSyncLocation::createWalletView(const std::wstring& walletPath,
                                                                          Sync::MessageBoxes* messageBoxes,
                                                                          const Sync::RunLocations&, Sync::Log&)
{
    record("createWalletView");
    // The result is dropped: naming this hook in refuse has no effect, while throwIn stops it
    // before a view is made.
    answer("createWalletView");
    createdWithMessageBoxes.push_back(messageBoxes != nullptr);
    std::unique_ptr<Sync::WalletView> view =
        makeView ? makeView(walletPath)
                 : std::make_unique<FolderCopyWalletView>(getLocation(), getFileNamePart(walletPath.c_str()));
    // The caller gets ownership; only the address stays here, as a key for lookups.
    m_made[view.get()] = walletPath;
    return view;
}

bool RecordingSyncLocation::ownsWalletView(Sync::WalletView* walletView, const std::wstring& walletPath)
{
    const auto found = m_made.find(walletView);
    // The path must match exactly as it was given to createWalletView; isWalletViewInLocation asks
    // about the view alone.
    return found != m_made.end() && found->second == walletPath;
}

bool RecordingSyncLocation::isWalletViewInLocation(Sync::WalletView* walletView)
{
    return m_made.count(walletView) != 0;
}

void RecordingSyncLocation::prepareForSync(const std::wstring&, uint32_t direction)
{
    record("prepareForSync", std::to_string(direction));
    answer("prepareForSync");
}

bool RecordingSyncLocation::isAvailable(const std::wstring&, Sync::SyncLinkInfo&, const Sync::RunLocations&, Sync::Log&)
{
    record("isAvailable");
    return answer("isAvailable");
}

bool RecordingSyncLocation::checkBeforeSync(Sync::WalletView& local, Sync::WalletView&, Sync::LastSyncView& lastSync,
                                            Sync::SyncLinkInfo&, Sync::Log&)
{
    record("checkBeforeSync");
    localViews.push_back(&local);
    lastSyncKeepsSections.push_back(lastSync.keepsFileSections());
    return answer("checkBeforeSync");
}

bool RecordingSyncLocation::beforeSync(Sync::WalletView&, Sync::WalletView&, Sync::LastSyncView&, uint32_t direction,
                                       Sync::SyncLinkInfo&, Sync::Log&)
{
    record("beforeSync", std::to_string(direction));
    return answer("beforeSync");
}

void RecordingSyncLocation::afterSync(Sync::WalletView&, Sync::WalletView&, Sync::LastSyncView&, bool succeeded, bool,
                                      bool changed, Sync::SyncLinkInfo&, Sync::Log&)
{
    // Gives "ok", "ok changed", "failed" or "failed changed"; the cancelled flag is not recorded.
    record("afterSync", std::string(succeeded ? "ok" : "failed") + (changed ? " changed" : ""));
    // Called before answer, so the callback runs even when this hook is set to throw.
    if (onAfterSync)
        onAfterSync();
    answer("afterSync");
}

} // namespace synctesting
