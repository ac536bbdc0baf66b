/*
 * Keeps files in memory and makes their writes and flushes fail on demand. A path leads to one
 * shared MemoryFileData, so contents, locks and fault counters are common to the streams opened on
 * it, while position, error and times belong to the stream. A write changes the current bytes and
 * joins the pending list; a flush copies current to durable and empties the list. After a
 * simulated crash, writes and flushes still report success but no longer change the bytes, and
 * afterCrash() builds a possible disk content from durable and pending.
 */
#include "base/testing/MemoryFileSystem.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <cwchar>

namespace kestrintesting {

namespace {

// Used both for the live bytes and to replay writes in afterCrash(). A newSize of 0 or more marks
// a resize, whose offset and bytes are ignored.
void applyWrite(std::vector<uint8_t>& bytes, const MemoryFileData::PendingWrite& write)
{
    if (write.newSize >= 0) {
        bytes.resize(size_t(write.newSize), 0);
        return;
    }
    const size_t end = size_t(write.offset) + write.bytes.size();
    // A write past the end leaves a gap of zeros: 4 bytes at offset 20 of a 10-byte file make it
    // 24 long, with 10 to 19 zero.
    if (bytes.size() < end)
        bytes.resize(end, 0);
    std::copy(write.bytes.begin(), write.bytes.end(), bytes.begin() + write.offset);
}

bool copyText(const std::wstring& text, wchar_t* buffer, int size)
{
    if (size <= 0)
        return false;
    // One place is kept for the terminator, and longer text is cut without an error: a buffer of 4
    // gets "wal" from "wallet".
    const size_t n = std::min(text.size(), size_t(size - 1));
    std::wmemcpy(buffer, text.data(), n);
    buffer[n] = 0;
    return true;
}

} // namespace

std::vector<uint8_t> MemoryFileData::afterCrash(std::mt19937& random) const
{
    std::vector<uint8_t> disk = durable;
    std::bernoulli_distribution keep(0.5);
    // Each write is kept whole or lost whole, independently of the others, so a later one can
    // survive an earlier one that is lost. Those kept are applied in the order they were made.
    for (const PendingWrite& write : pending)
        if (keep(random))
            applyWrite(disk, write);
    return disk;
}

bool MemoryFile::getName(wchar_t* buffer, int size)
{
    const size_t slash = m_path.rfind(L'/');
    return copyText(slash == std::wstring::npos ? m_path : m_path.substr(slash + 1), buffer, size);
}

bool MemoryFile::getPath(wchar_t* buffer, int size) { return copyText(m_path, buffer, size); }

bool MemoryFile::exists() { return m_fs.fileExists(m_path.c_str()); }

bool MemoryFile::remove() { return m_fs.deleteFile(m_path.c_str()); }

bool MemoryFileStream::read(void* buffer, size_t length, size_t& done)
{
    done = 0;
    if (!m_open) {
        m_error = EBADF;
        return false;
    }
    ++m_data->faults.reads;
    const auto& bytes = m_data->current;
    if (m_position < int64_t(bytes.size())) {
        done = std::min(length, bytes.size() - size_t(m_position));
        std::memcpy(buffer, bytes.data() + m_position, done);
        m_position += int64_t(done);
    }
    return true;
}

bool MemoryFileStream::write(const void* buffer, size_t length, size_t& done)
{
    done = 0;
    if (!m_open || !m_writable) {
        m_error = EBADF;
        return false;
    }
    FaultPlan& faults = m_data->faults;
    // Counted before the faults are looked at, so writes that fail or are swallowed also use up a
    // number. Numbers start at 1, so a writeAt of 0 matches none.
    const int number = ++faults.writes;
    if (faults.crashed) {
        done = length;
        return true;
    }
    if (faults.dead) {
        m_error = ENOSPC;
        return false;
    }
    size_t writeLength = length;
    if (number == faults.writeAt) {
        switch (faults.write) {
        case FaultPlan::Write::None: break;
        case FaultPlan::Write::Fail: m_error = EIO; return false;
        case FaultPlan::Write::FailThenDead:
            faults.dead = true;
            m_error = ENOSPC;
            return false;
        case FaultPlan::Write::Short: writeLength = length / 2; break;
        case FaultPlan::Write::ShortThenDead:
            writeLength = length / 2;
            faults.dead = true;
            break;
        case FaultPlan::Write::Crash:
            faults.crashed = true;
            // The caller is told that all went well, but neither current nor pending gets the
            // bytes, and the position stays.
            done = length;
            return true;
        }
    }
    MemoryFileData::PendingWrite pending{m_position, {}, -1};
    pending.bytes.assign(static_cast<const uint8_t*>(buffer), static_cast<const uint8_t*>(buffer) + writeLength);
    applyWrite(m_data->current, pending);
    m_data->pending.push_back(std::move(pending));
    m_position += int64_t(writeLength);
    faults.bytesWritten += int64_t(writeLength);
    done = writeLength;
    return true;
}

int64_t MemoryFileStream::seek(int64_t offset)
{
    if (!m_open || offset < 0) {
        m_error = m_open ? EINVAL : EBADF;
        return -1;
    }
    m_position = offset;
    return offset;
}

bool MemoryFileStream::isAtEnd() { return !m_open || m_position >= int64_t(m_data->current.size()); }

int64_t MemoryFileStream::getSize() { return m_open ? int64_t(m_data->current.size()) : -1; }

bool MemoryFileStream::setSize(int64_t length)
{
    if (!m_open || !m_writable || length < 0) {
        m_error = EBADF;
        return false;
    }
    if (m_data->faults.crashed)
        return true;
    // A resize goes on the pending list like a write, so a crash can lose it, but it does not
    // advance the write counter.
    MemoryFileData::PendingWrite pending{0, {}, length};
    applyWrite(m_data->current, pending);
    m_data->pending.push_back(std::move(pending));
    return true;
}

bool MemoryFileStream::getModificationTime(uint64_t& time)
{
    time = m_times;
    return m_open;
}

bool MemoryFileStream::getStatusChangeTime(uint64_t& time) { return getModificationTime(time); }

bool MemoryFileStream::getAccessTime(uint64_t& time) { return getModificationTime(time); }

bool MemoryFileStream::setTimes(const uint64_t& time)
{
    m_times = time;
    return m_open;
}

bool MemoryFileStream::lock()
{
    // The stream's own lock is dropped first, so it does not block itself, and after a failure the
    // stream holds no lock. A busy file fails at once instead of waiting.
    unlock();
    if (m_data->exclusiveHolders > 0 || m_data->sharedHolders > 0) {
        m_error = EWOULDBLOCK;
        return false;
    }
    ++m_data->exclusiveHolders;
    m_lock = 2;
    return true;
}

bool MemoryFileStream::lockShared()
{
    unlock();
    if (m_data->exclusiveHolders > 0) {
        m_error = EWOULDBLOCK;
        return false;
    }
    ++m_data->sharedHolders;
    m_lock = 1;
    return true;
}

bool MemoryFileStream::unlock()
{
    if (m_lock == 1)
        --m_data->sharedHolders;
    else if (m_lock == 2)
        --m_data->exclusiveHolders;
    m_lock = 0;
    return true;
}

bool MemoryFileStream::flush()
{
    if (!m_open) {
        m_error = EBADF;
        return false;
    }
    FaultPlan& faults = m_data->faults;
    const int number = ++faults.flushes;
    if (faults.crashed)
        return true;
    // Success is reported although durable keeps its old bytes, and crashed stops later flushes
    // from copying.
    if (number == faults.flushCrashAt) {
        faults.crashed = true;
        return true;
    }
    if (number == faults.flushFailAt) {
        m_error = EIO;
        return false;
    }
    m_data->durable = m_data->current;
    m_data->pending.clear();
    return true;
}

void MemoryFileStream::close()
{
    if (!m_open)
        return;
    // The lock has to be given back here, or the shared counters would keep the file locked after
    // the stream is gone.
    unlock();
    m_open = false;
}

std::shared_ptr<MemoryFileData> MemoryFileSystem::file(const std::wstring& path)
{
    // Makes a record with exists false when the path is new, so a test can set up faults before
    // the file is created.
    std::shared_ptr<MemoryFileData>& data = m_files[path];
    if (!data)
        data = std::make_shared<MemoryFileData>();
    return data;
}

void MemoryFileSystem::setContent(const std::wstring& path, const std::vector<uint8_t>& bytes)
{
    std::shared_ptr<MemoryFileData> data = file(path);
    data->exists = true;
    data->current = data->durable = bytes;
    data->pending.clear();
}

cpplib::TCRefPtr<cpplib::FileStream> MemoryFileSystem::openStream(const wchar_t* path, cpplib::OpenAccess access,
                                                                  cpplib::OpenShare,
                                                                  cpplib::OpenDisposition disposition,
                                                                  cpplib::OpenOptions, cpplib::OpenOptions)
{
    using cpplib::OpenDisposition;
    // Share mode and options are ignored; streams exclude one another through locks alone.
    std::shared_ptr<MemoryFileData> data = file(path);
    const bool writable = access == cpplib::OpenAccess::ReadWrite || access == cpplib::OpenAccess::Write;
    if (data->exists && disposition == OpenDisposition::CreateNew) {
        lastOpenError = EEXIST;
        return nullptr;
    }
    // Anything but the dispositions that make the file needs it present.
    const bool makes = disposition == OpenDisposition::CreateAlways || disposition == OpenDisposition::CreateNew ||
                       disposition == OpenDisposition::OpenAlways;
    if (!data->exists && !makes) {
        lastOpenError = ENOENT;
        return nullptr;
    }
    if (!data->exists) {
        data->exists = true;
        data->current.clear();
        data->durable.clear();
    }
    // durable keeps the old bytes until a flush, so a crash before that starts from them.
    if ((disposition == OpenDisposition::CreateAlways || disposition == OpenDisposition::TruncateExisting) && writable)
        data->current.clear();
    lastOpenError = 0;
    return cpplib::TCRefPtr<cpplib::FileStream>(new MemoryFileStream(data, writable));
}

cpplib::TCRefPtr<cpplib::FileStream>
MemoryFileSystem::openStreamForFile(const cpplib::TCRefPtr<cpplib::File>& file, cpplib::OpenAccess access,
                                    cpplib::OpenShare share, cpplib::OpenDisposition disposition,
                                    cpplib::OpenOptions option1, cpplib::OpenOptions option2)
{
    wchar_t path[1024];
    file->getPath(path, 1024);
    return openStream(path, access, share, disposition, option1, option2);
}

cpplib::TCRefPtr<cpplib::File> MemoryFileSystem::makeFile(const wchar_t* path)
{
    // The file object refers to this file system, which must outlive it.
    return cpplib::TCRefPtr<cpplib::File>(new MemoryFile(*this, path));
}

bool MemoryFileSystem::deleteFile(const wchar_t* path)
{
    auto it = m_files.find(path);
    if (it == m_files.end() || !it->second->exists)
        return false;
    // The record stays in the map, so open streams keep working on it and its fault plan carries
    // over to a new file at this path.
    it->second->exists = false;
    it->second->current.clear();
    it->second->durable.clear();
    return true;
}

bool MemoryFileSystem::fileExists(const wchar_t* path)
{
    auto it = m_files.find(path);
    // A record alone is not enough: file() makes one for a path that was merely asked about.
    return it != m_files.end() && it->second->exists;
}

bool MemoryFileSystem::isErrorOfKind(int error, cpplib::FileErrorKind kind)
{
    switch (kind) {
    case cpplib::FileErrorKind::Busy: return error == EBUSY;
    case cpplib::FileErrorKind::NotFound: return error == ENOENT;
    case cpplib::FileErrorKind::Exists: return error == EEXIST;
    default: return false;
    }
}

} // namespace kestrintesting
