#include "sync/views/WorkingCopyView.h"

#include "base/PlatformFactory.h"
#include "sync/log/SyncException.h"
#include "sync/log/SyncStringKeys.h"
#include "sync/log/SyncTexts.h"

#include <cwchar>
#include <map>
#include <string>
#include <utility>

namespace Sync {

namespace {

// Names of working copies; the sync runs on one thread at a time.
int32_t g_copyCounter = 0;

std::wstring tempCopyName(const wchar_t* prefix, int32_t& counter)
{
    wchar_t number[25];
    if (std::swprintf(number, 25, L"%d", counter) < 0)
        throw SyncException(IDS_SYNCEXCEPTION_CANTCONVERTINTTOSTRING);
    ++counter;
    return getSyncTempFolder() + L"/" + prefix + number + L".wlt";
}

// The copies beside files that views of this run work on, and whether one of them committed into
// it. The views of one file in one run (a wallet swept again) share its copy: each sees what the
// one before left, and the first finish puts the whole in place.
std::map<std::wstring, bool>& pendingCopies()
{
    static std::map<std::wstring, bool> copies;
    return copies;
}

} // namespace

WorkingCopyView::WorkingCopyView(TandrelSyncContext& context, const wchar_t* locationPath)
    : WalletFileView(context, nullptr, locationPath)
{}

WorkingCopyView::~WorkingCopyView()
{
    try {
        WalletFileView::close(false);
    } catch (...) {
        // Freed below whatever the close says.
    }
}

bool WorkingCopyView::exists()
{
    prepare();
    return m_existsAnswer;
}

bool WorkingCopyView::canCreate()
{
    prepare();
    return m_canCreateAnswer;
}

void WorkingCopyView::makeTempCopyPath()
{
    if (!m_path.empty())
        return;
    m_path = tempCopyName(L"SLDATCopy", g_copyCounter);
    m_platform->getFileSystem()->deleteFile(m_path.c_str());
}

void WorkingCopyView::open(uint32_t mode)
{
    if (!m_fetched) {
        makeTempCopyPath();
        m_existedBefore = exists();
        fetch(mode < kOpenDestination);
        if ((mode == kOpenReadWrite || mode == kOpenOrCreate) && m_convertAfterFetch)
            convertToCurrentVersion(m_path);
        m_fetched = true;
    }
    WalletFileView::open(mode);
    if (mode == kOpenDestination || mode == kOpenOrCreate) {
        m_existsAnswer = true;
        m_fetched = true;
    }
    m_closed = false;
}

bool WorkingCopyView::close(bool commit)
{
    if (m_closed)
        return m_closeResult;
    m_closeResult = WalletFileView::close(commit);
    if (commit && (m_closeResult || wroteFile() || !m_existedBefore))
        m_mustStore = true;
    m_closed = true;
    return m_closeResult;
}

void WorkingCopyView::deleteTempCopy()
{
    if (!m_path.empty())
        m_platform->getFileSystem()->deleteFile(m_path.c_str());
}

void WorkingCopyView::finish()
{
    try {
        if (m_mustStore) {
            store();
            m_mustStore = false;
        }
    } catch (...) {
        deleteTempCopy();
        throw;
    }
    deleteTempCopy();
}

RollbackCopyView::RollbackCopyView(TandrelSyncContext& context, const wchar_t* path)
    : WalletFileView(context, path, nullptr), m_target(m_path)
{}

void RollbackCopyView::open(uint32_t mode)
{
    if (mode == kOpenSource || m_prepared || m_target.empty()) {
        WalletFileView::open(mode);
        return;
    }
    cpplib::TCRefPtr<cpplib::FileSystem> files = m_platform->getFileSystem();
    const std::wstring pending = m_target + L".pending";
    if (!pendingCopies().count(m_target) || !files->fileExists(pending.c_str())) {
        // Left by a run that stopped: it never replaced the file.
        files->deleteFile(pending.c_str());
        if (files->fileExists(m_target.c_str()) && !files->copyFile(m_target.c_str(), pending.c_str(), true))
            throw PlatformSyncException(files->getLastError(), IDS_SYNCEXCEPTION_CANTCOPYFILE, m_target.c_str(),
                                        pending.c_str());
        pendingCopies()[m_target] = false;
    }
    m_path = pending;
    m_prepared = true;
    WalletFileView::open(mode);
}

bool RollbackCopyView::close(bool commit)
{
    const bool created = wasCreated();
    const bool changed = WalletFileView::close(commit);
    const bool hold = std::exchange(m_holdNext, false);
    if (m_prepared && commit && hold) {
        m_held = true;
    } else if (m_prepared && commit && (changed || created || m_held)) {
        pendingCopies()[m_target] = true;
        m_held = false;
    } else if (m_prepared && !commit && m_held) {
        leaveCopyForNextRun();
    }
    return changed;
}

void RollbackCopyView::leaveCopyForNextRun()
{
    pendingCopies().erase(m_target);
    m_prepared = false;
    m_held = false;
}

void RollbackCopyView::workOn(const std::wstring& path)
{
    WalletFileView::close(false);
    cpplib::TCRefPtr<cpplib::FileSystem> files = m_platform->getFileSystem();
    if (!files->copyFile(path.c_str(), m_path.c_str(), true))
        throw PlatformSyncException(files->getLastError(), IDS_SYNCEXCEPTION_CANTCOPYFILE, path.c_str(),
                                    m_path.c_str());
}

bool RollbackCopyView::keepCommittedCopyAt(const std::wstring& aside)
{
    cpplib::TCRefPtr<cpplib::FileSystem> files = m_platform->getFileSystem();
    const std::wstring pending = aside + L".pending";
    // A copy cut short by a crash is never taken for the whole.
    return files->copyFile(m_path.c_str(), pending.c_str(), true) && files->moveFile(pending.c_str(), aside.c_str());
}

void RollbackCopyView::putBackCommittedCopy(const std::wstring& aside)
{
    if (m_platform->getFileSystem()->moveFile(aside.c_str(), (m_target + L".pending").c_str()))
        pendingCopies()[m_target] = true;
}

bool RollbackCopyView::willReplace() const
{
    const auto copy = pendingCopies().find(m_target);
    return m_prepared && copy != pendingCopies().end() && copy->second;
}

bool RollbackCopyView::copyIsThisRuns() const { return pendingCopies().count(m_target) != 0; }

void RollbackCopyView::finish()
{
    cpplib::TCRefPtr<cpplib::FileSystem> files = m_platform->getFileSystem();
    // Another view of the file may have put the shared copy in place already.
    if (willReplace() && files->fileExists(m_path.c_str()) && !files->moveFile(m_path.c_str(), m_target.c_str()))
        throw SyncException(IDS_SYNCEXCEPTION_CANTSAVEFILE, m_target.c_str(),
                            platformErrorText(files->getLastError()).c_str());
}

RollbackCopyView::~RollbackCopyView()
{
    try {
        WalletFileView::close(false);
    } catch (...) {
        // The copy goes below whatever the close says.
    }
    // A copy another view of the file left for the next run is not this run's to remove.
    if (!m_prepared || !copyIsThisRuns())
        return;
    cpplib::TCRefPtr<cpplib::FileSystem> files = m_platform->getFileSystem();
    if (files->fileExists(m_path.c_str()))
        files->deleteFile(m_path.c_str());
    pendingCopies().erase(m_target);
}

} // namespace Sync
