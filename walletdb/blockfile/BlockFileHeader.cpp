/*
 * Builds, checks and writes block 0 of the block file, and handles two locks: one on the stream
 * and a mutex named after the path. `attach` has to supply a stream before the file lock is asked
 * for, and `createMutex` comes before `lockMutex`. A header given to `write` needs no valid
 * checksum, since that is computed in the copy that goes to the file.
 */
#include "walletdb/blockfile/BlockFileHeader.h"

#include "walletdb/blockfile/BlockAccessor.h"
#include "walletdb/blockfile/BlockFileLayout.h"
#include "walletdb/blockfile/LittleEndian.h"
#include "walletdb/blockfile/RawBlockIO.h"
#include "walletdb/blockfile/ResultCodes.h"

#include <algorithm>
#include <cstring>

namespace DBWallet {

using namespace BlockFileLayout;

namespace {

constexpr uint32_t LOCK_POLL_MILLISECONDS = 50;

void copyBanner(uint8_t* header, const char* banner)
{
    // A shorter banner is padded with zeros; one of 112 bytes or more fills the field and leaves
    // no terminating zero.
    std::memset(header + HEADER_BANNER, 0, BANNER_LENGTH);
    if (banner)
        std::memcpy(header + HEADER_BANNER, banner, std::min<size_t>(std::strlen(banner), BANNER_LENGTH));
}

} // namespace

void BlockFileHeader::initialize(uint8_t* header, const char* banner, uint32_t accessFormat)
{
    const DBAccess::BlockAccessor& accessor = DBAccess::BlockAccessor::forFormat(accessFormat);
    std::memset(header, 0, BLOCK_SIZE);
    std::memcpy(header, SIGNATURE, SIGNATURE_LENGTH);
    copyBanner(header, banner);
    putLE16(header + HEADER_MARKERS, MARKER_FIRST);
    putLE16(header + HEADER_MARKERS + 2, MARKER_SECOND);
    putLE16(header + HEADER_BLOCK_SIZE, uint16_t(BLOCK_SIZE));
    putLE16(header + HEADER_ACCESS_FORMAT, uint16_t(accessFormat));
    // A root of 0 says that no tree exists yet. `DBAccess::readHeader` builds one when it meets
    // such a header, so a file whose creation stopped after this block can still be opened.
    accessor.setRoot(header, 0);
    accessor.setBlockCount(header, 1);
    putLE32(header + HEADER_COMMIT_COUNTER, 0);
    putLE32(header + HEADER_CREATION_ONE, 1);
    putLE16(header + HEADER_CREATION_ZERO, 0);
}

uint32_t BlockFileHeader::validate(uint8_t* header, const char* banner, bool& moved)
{
    // The older layout began with the markers; its two halves of 128 bytes change places.
    const bool older = std::memcmp(header, SIGNATURE, SIGNATURE_LENGTH) != 0 && getLE16(header) == MARKER_FIRST &&
                       getLE16(header + 2) == MARKER_SECOND;
    moved = older;
    if (older)
        std::swap_ranges(header, header + 128, header + 128);
    if (getLE16(header + HEADER_MARKERS) != MARKER_FIRST || getLE16(header + HEADER_MARKERS + 2) != MARKER_SECOND)
        return DBA_SIGNATURE;
    // Exchanging the halves keeps the sum, as it moves whole words, but a new signature and banner
    // would change it, so the sum is checked before they are put in.
    if (headerWordSum(header) != 0)
        return DBA_CHECKSUM;
    if (older) {
        std::memcpy(header, SIGNATURE, SIGNATURE_LENGTH);
        copyBanner(header, banner);
        // Byte 127 is the last of the banner field (16 + 112 - 1), so even a banner that fills it
        // ends in a zero here.
        header[127] = 0;
    }
    if (getLE16(header + HEADER_BLOCK_SIZE) != BLOCK_SIZE)
        return DBA_BLKSIZE;
    const uint32_t format = getLE16(header + HEADER_ACCESS_FORMAT);
    if (format >= 4)
        return DBA_VERSION;
    // No file of this format can count more blocks than its block numbers reach.
    const DBAccess::BlockAccessor& accessor = DBAccess::BlockAccessor::forFormat(format);
    if (accessor.getBlockCount(header) > accessor.limits.blocks)
        return DBA_INVALID_HEADER;
    return RESULT_OK;
}

void BlockFileHeader::attach(const cpplib::TCRefPtr<cpplib::FileStream>& stream)
{
    // Unlocking works on the stream held now, so it has to come before the new one replaces it.
    unlockFile();
    m_stream = stream;
}

uint32_t BlockFileHeader::read(uint8_t* header) const
{
    if (!m_stream)
        return DBA_DATABASE_NOT_OPEN;
    return readRawBlock(*m_stream, 0, header);
}

uint32_t BlockFileHeader::write(const uint8_t* header, uint8_t* sealed)
{
    if (!m_stream)
        return DBA_DATABASE_NOT_OPEN;
    std::memcpy(sealed, header, BLOCK_SIZE);
    sealHeader(sealed);
    return writeRawBlock(*m_stream, 0, sealed);
}

uint32_t BlockFileHeader::lockFile(bool exclusive, uint32_t waitMilliseconds)
{
    cpplib::TCRefPtr<cpplib::ThreadSystem> threads = m_platform->getThreadSystem();
    // The first try comes before any sleep, so a wait of 0 means one try and a wait of 100 means
    // up to three, after 0, 50 and 100 ms. Only the sleeps are counted, not the time the lock
    // calls take.
    for (uint32_t waited = 0;; waited += LOCK_POLL_MILLISECONDS) {
        if (exclusive ? m_stream->lock() : m_stream->lockShared()) {
            m_fileLocked = true;
            return RESULT_OK;
        }
        if (waited >= waitMilliseconds || !threads)
            return DBA_UNABLE_TO_LOCK;
        threads->sleep(int(LOCK_POLL_MILLISECONDS));
    }
}

uint32_t BlockFileHeader::lockNewFile(bool exclusive, uint32_t waitMilliseconds)
{
    cpplib::TCRefPtr<cpplib::ThreadSystem> threads = m_platform->getThreadSystem();
    for (uint32_t waited = 0;; waited += LOCK_POLL_MILLISECONDS) {
        if (exclusive ? m_stream->lock() : m_stream->lockShared()) {
            m_fileLocked = true;
            return RESULT_OK;
        }
        // Not empty: written by whoever holds it, who keeps it for as long as it has it open.
        if (m_stream->getSize() != 0 || waited >= waitMilliseconds || !threads)
            return DBA_UNABLE_TO_LOCK;
        threads->sleep(int(LOCK_POLL_MILLISECONDS));
    }
}

uint32_t BlockFileHeader::yieldEmptyFile(bool exclusive, uint32_t rounds)
{
    cpplib::TCRefPtr<cpplib::ThreadSystem> threads = m_platform->getThreadSystem();
    // The caller holds the lock on entry, and holds it again whenever this returns `RESULT_OK`,
    // whether the file is still empty or was filled while the lock was free.
    for (uint32_t round = 0; round < rounds && threads && m_stream->getSize() == 0; ++round) {
        unlockFile();
        // Longer than the maker's retry, so that one of its tries falls while the lock is free.
        threads->sleep(int(3 * LOCK_POLL_MILLISECONDS));
        if (const uint32_t code = lockFile(exclusive, 0))
            return code;
    }
    return RESULT_OK;
}

void BlockFileHeader::unlockFile()
{
    // The flag makes a second call do nothing and keeps a lock that was not taken from being
    // released.
    if (m_fileLocked && m_stream)
        m_stream->unlock();
    m_fileLocked = false;
}

uint32_t BlockFileHeader::createMutex(const std::wstring& path)
{
    cpplib::TCRefPtr<cpplib::ThreadSystem> threads = m_platform->getThreadSystem();
    m_mutex = threads ? threads->createMutex(sharedObjectName(path).c_str()) : nullptr;
    return m_mutex ? RESULT_OK : DBA_MUTEX_CREATE;
}

uint32_t BlockFileHeader::lockMutex(uint32_t waitMilliseconds)
{
    if (!m_mutex)
        return DBA_UNABLE_TO_LOCK;
    const uint32_t status = m_mutex->lock(waitMilliseconds);
    if (status == 2 || status == 3)
        return DBA_UNABLE_TO_LOCK;
    return RESULT_OK;
}

void BlockFileHeader::unlockMutex()
{
    if (m_mutex)
        m_mutex->unlock();
}

std::wstring BlockFileHeader::sharedObjectName(const std::wstring& path)
{
    // Spellings that differ only in ASCII case or slash direction give one name: `C:\Data\w.db`
    // and `c:/data/W.DB` both become `C:/DATA/W.DB`. Letters outside a to z keep their case.
    std::wstring name = path;
    for (wchar_t& c : name) {
        if (c == L'\\')
            c = L'/';
        else if (c >= L'a' && c <= L'z')
            c = wchar_t(c - L'a' + L'A');
    }
    return name;
}

} // namespace DBWallet
