#pragma once
#include "sync/RemoteIdentity.h"
#include "sync/SyncException.h"
#include "sync/WorkingCopyView.h"
#include "walletdb/upgrade/WalletUpgrader.h"

#include <cstdint>

namespace Sync {

// The last-sync copy was kept, but the record beside it could not be written.
class RecordNotSaved : public SyncException {
public:
    RecordNotSaved(const std::wstring& path, const std::wstring& cause);
    const std::wstring& path() const { return m_path; }
    const std::wstring& cause() const { return m_cause; }

private:
    std::wstring m_path;
    std::wstring m_cause;
};

// The ".lastsync" copy of a pair: the state both sides agreed on after the previous sync, with the
// two commit counters they had then. Its cards keep only their plain part.
class LastSyncView : public RollbackCopyView {
public:
    LastSyncView(TandrelSyncContext& context, const wchar_t* path, bool keepsSections);

    bool keepsFileSections() override { return m_keepsSections; }
    bool isLastSyncCopy() override { return true; }
    bool cardsMustExist() override { return false; }
    bool wantsOpenOption() override { return true; }
    // An older file is upgraded; one that cannot be, or that is damaged, is replaced by a new,
    // empty copy.
    void open(uint32_t mode) override;
    bool close(bool commit) override;
    void addCard(const BufferedCard& card) override;
    bool saveSyncState() override;
    // Keeps the changes, and the identity of the remote they were made with when one was recorded;
    // RecordNotSaved when only the identity could not be written.
    void finish() override;

    // The stored card, or an empty one; the card buffer is not used.
    void getCardIfPresent(int64_t id, BufferedCard& card) override;
    // Opened to be rewritten (mode 2), the copy holds only what this use put in: a card it did not
    // add reads as absent, as in a new copy, though the file still holds the one of the last sync.
    void getCard(int64_t id, BufferedCard& card) override;
    void getCommitCounts(uint32_t& local, uint32_t& remote);
    void setCommitCounts(uint32_t local, uint32_t remote);
    // The wallet this copy was last made with; nothing when that is not known (a copy made before
    // identities were kept, or none at all).
    std::optional<RemoteIdentity> recordedRemote();
    // The wallet this sync made the copy with (once the copy is committed), written beside it by
    // finish; a close without commit forgets it.
    void recordRemote(const RemoteIdentity& identity) { m_newRemote = identity; }
    std::wstring identityPath() const { return m_path.empty() ? m_path : m_path + L".identity"; }

    // The size of the counts section: local then remote count, each u32 little-endian.
    static constexpr uint32_t kCountsSize = 8;

private:
    void loadCounts();
    void upgrade();
    // Deletes the copy so that the sync goes on with a new one, logging why.
    void startAnew(const SyncException& cause, uint32_t code, bool asWarning);

    uint32_t m_newCounts[2] = {0, 0};
    uint32_t m_savedCounts[2] = {0, 0};
    bool m_loaded = false;
    bool m_rewriting = false;
    bool m_keepsSections;
    std::optional<RemoteIdentity> m_newRemote;
};

// Brings an older ".lastsync" file to the version the sync needs, carrying its counts over. The
// copy's cards hold no encrypted part, so a locked source is copied as it is.
class LastSyncWalletUpgrader : public DBWallet::WalletUpgrader {
public:
    LastSyncWalletUpgrader(cpplib::PlatformFactory* platform, uint32_t targetVersion);

protected:
    uint32_t finishUpgrade() override;
    bool needsUnlockedSource() override { return false; }

private:
    uint32_t m_targetVersion;
};

} // namespace Sync
