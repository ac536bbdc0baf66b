#include "sync/WorkingCopyView.h"

#include "base/PlatformFactory.h"
#include "base/ReplacementFile.h"
#include "sync/SyncException.h"
#include "sync/SyncStringKeys.h"

#include <cwchar>
#include <string>
#include <vector>

namespace Sync {

namespace {

// Names of working copies and saved copies; the sync runs on one thread at a time.
int32_t g_copyCounter = 0;
int32_t g_localCopyCounter = 0;

std::wstring tempCopyName(const wchar_t* prefix, int32_t& counter)
{
    wchar_t number[25];
    if (std::swprintf(number, 25, L"%d", counter) < 0)
        throw SyncException(IDS_SYNCEXCEPTION_CANTCONVERTINTTOSTRING);
    ++counter;
    return getSyncTempFolder() + L"/" + prefix + number + L".wlt";
}

// The whole file; false when it cannot be read.
bool readWholeFile(cpplib::FileSystem& files, const std::wstring& path, std::vector<char>& bytes)
{
    cpplib::TCRefPtr<cpplib::FileStream> stream =
        files.openStream(path.c_str(), cpplib::OpenAccess::Read, cpplib::OpenShare::Read,
                         cpplib::OpenDisposition::OpenExisting, cpplib::OpenOptions::None, cpplib::OpenOptions::None);
    if (!stream)
        return false;
    char chunk[65536];
    for (;;) {
        size_t done = 0;
        if (!stream->read(chunk, sizeof chunk, done))
            return false;
        if (done == 0)
            break;
        bytes.insert(bytes.end(), chunk, chunk + done);
    }
    stream->close();
    return true;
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
    if (commit && (m_closeResult || !m_existedBefore))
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
    : WalletFileView(context, path, nullptr)
{}

void RollbackCopyView::open(uint32_t mode)
{
    if (mode == kOpenSource || m_prepared) {
        WalletFileView::open(mode);
        return;
    }
    cpplib::TCRefPtr<cpplib::FileSystem> files = m_platform->getFileSystem();
    m_savedPath.clear();
    if (files->fileExists(m_path.c_str())) {
        const std::wstring saved = tempCopyName(L"SLDATLocalCopy", g_localCopyCounter);
        if (files->fileExists(saved.c_str()) && files->isReadOnly(saved.c_str()))
            files->setReadOnly(saved.c_str(), false);
        if (!files->copyFile(m_path.c_str(), saved.c_str(), true))
            throw PlatformSyncException(files->getLastError(), IDS_SYNCEXCEPTION_CANTCOPYFILE, m_path.c_str(),
                                        saved.c_str());
        m_savedPath = saved;
    }
    m_prepared = true;
    WalletFileView::open(mode);
}

RollbackCopyView::~RollbackCopyView()
{
    try {
        WalletFileView::close(false);
    } catch (...) {
        // The wallet is put back below whatever the close says.
    }
    if (m_prepared && !m_keep)
        restore();
    cpplib::TCRefPtr<cpplib::FileSystem> files = m_platform->getFileSystem();
    if (!m_savedPath.empty() && files->fileExists(m_savedPath.c_str())) {
        if (files->isReadOnly(m_savedPath.c_str()))
            files->setReadOnly(m_savedPath.c_str(), false);
        files->deleteFile(m_savedPath.c_str());
    }
}

// The saved copy goes back under the wallet's path by a copy beside it and a rename over it: at no
// moment is there no wallet file, and the temporary folder may be on another file system.
void RollbackCopyView::restore()
{
    cpplib::TCRefPtr<cpplib::FileSystem> files = m_platform->getFileSystem();
    if (m_savedPath.empty()) {
        // The wallet was made during this use.
        files->deleteFile(m_path.c_str());
        return;
    }
    std::vector<char> bytes;
    if (!readWholeFile(*files, m_savedPath, bytes))
        return;
    if (files->fileExists(m_path.c_str()) && files->isReadOnly(m_path.c_str()))
        files->setReadOnly(m_path.c_str(), false);
    ReplacementFile replacement(m_path.c_str());
    if (replacement.write(bytes.data(), bytes.size()) && replacement.replaceTarget())
        return;
    // Not put back: keep the saved copy for the user rather than delete it.
    m_savedPath.clear();
}

} // namespace Sync
