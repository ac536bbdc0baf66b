#pragma once
#include "sync/views/WalletFileView.h"

namespace Sync {

// A wallet that lives elsewhere (a cloud service, an FTP server, a phone), worked on as a
// temporary local copy in the private sync folder. Each remote kind brings the wallet into the
// copy and puts it back.
class WorkingCopyView : public WalletFileView {
public:
    WorkingCopyView(TandrelSyncContext& context, const wchar_t* locationPath);
    ~WorkingCopyView() override;

    bool exists() override;
    bool canCreate() override;
    void open(uint32_t mode) override;
    bool close(bool commit) override;
    // Stores the copy back when it must be, and deletes it in every case.
    void finish() override;
    // The working copy's path means nothing to the user.
    std::wstring getMessageName() override { return getDisplayName(); }

    // Finds out about the remote wallet (existsAnswer, canCreateAnswer); does its work once.
    virtual void prepare() = 0;
    // Brings the remote wallet into the copy at getPath().
    virtual void fetch(bool mustExist) = 0;
    // Puts the copy back to the remote place.
    virtual void store() = 0;

protected:
    // The working copy's name in the private sync folder, when none is set yet.
    void makeTempCopyPath();
    void deleteTempCopy();

    bool m_prepared = false;
    bool m_canCreateAnswer = false;
    bool m_existsAnswer = false;
    bool m_existedBefore = false;
    bool m_closed = false;
    bool m_closeResult = false;
    bool m_mustStore = false;
    bool m_convertAfterFetch = false;
    bool m_fetched = false;
};

// A wallet file changed in a copy beside it ("<file>.pending") and put in its place only by
// finish, by a rename: a run that stops before (Cancel, a failure, a kill) leaves the file as it
// was, with nothing to put back.
class RollbackCopyView : public WalletFileView {
public:
    RollbackCopyView(TandrelSyncContext& context, const wchar_t* path);
    ~RollbackCopyView() override;

    // The file the copy stands for.
    std::wstring getPath() override { return m_target; }
    void open(uint32_t mode) override;
    bool close(bool commit) override;
    // Renames the committed copy over the file; one that holds no commit goes with the view.
    void finish() override;

protected:
    // Whether finish will put a committed copy in the file's place.
    bool willReplace() const;
    // Whether a view of this run works on the file's copy ("<file>.pending" is then this run's).
    bool copyIsThisRuns() const;
    // The next committing close keeps the copy beside the file without putting it in place; the
    // commit after it does. A close without commit in between leaves the copy for the next run.
    void holdNextCommit() { m_holdNext = true; }
    // Whether a held commit is in the copy.
    bool holdsCommit() const { return m_held; }
    // The copy stays beside the file when the view goes, for the next run; this run never puts it
    // in place.
    void leaveCopyForNextRun();
    // The copy the view works on stands in for the file at `path` from now on (closed first).
    void workOn(const std::wstring& path);
    // Keeps the copy as committed so far, by a view of the file before this one (a wallet swept
    // again), at `aside` (through its ".pending" copy) before this view holds a commit over it;
    // false when it cannot be.
    bool keepCommittedCopyAt(const std::wstring& aside);
    // This view's held commit is dropped: the copy kept aside goes back beside the file, and the
    // view that committed it puts it in place when it finishes.
    void putBackCommittedCopy(const std::wstring& aside);

    // The file's own path.
    const std::wstring m_target;

private:
    bool m_prepared = false;
    bool m_holdNext = false;
    bool m_held = false;
};

} // namespace Sync
