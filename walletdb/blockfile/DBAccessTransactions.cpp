/*
 * Makes changes durable and reversible through three header copies: m_working takes the edits,
 * m_committed is the state in force, and m_previous is the one before it. commit writes the
 * blocks, then the header, so a header on disk does not name unwritten blocks; undoCommit swaps
 * the committed and previous headers. beginTransaction locks, refreshes the header and sets write
 * access, and endTransaction commits or rolls back before unlocking. Nested transactions only
 * count depth, so the outermost one decides the outcome.
 */
#include "walletdb/blockfile/DBAccess.h"

#include "walletdb/blockfile/BlockAccessor.h"
#include "walletdb/blockfile/LittleEndian.h"
#include "walletdb/blockfile/ResultCodes.h"

#include <cstring>

namespace DBWallet {

using namespace BlockFileLayout;

uint32_t DBAccess::commit()
{
    if (!m_stream)
        return DBA_DATABASE_NOT_OPEN;
    if (!m_headerDirty)
        return RESULT_OK;
    if (const uint32_t code = writeBitmapPages())
        return code;
    // Checked after the bitmap pages are written, so that blocks taken for those pages are
    // included. Early returns like this one do not roll back; endTransaction does that for its
    // callers.
    if (m_bitmap.loaded() && m_bitmap.blocksInUse() >= m_accessor->limits.blocksInUse)
        return DBA_NO_MORE_SPACE;
    if (const uint32_t code = writeChangedBlocks())
        return code;
    // Every block the header counts exists, even one allocated and freed again unwritten.
    const int64_t needed = int64_t(m_accessor->getBlockCount(m_working)) * BLOCK_SIZE;
    if (m_stream->getSize() < needed) {
        if (!m_stream->setSize(needed))
            return DBA_FILE_WRITE;
        m_blocksWritten = true;
    }
    // The blocks reach the disk before the header that names them.
    if (m_blocksWritten && !m_stream->flush())
        return DBA_FLUSH_FILE;

    uint8_t next[BLOCK_SIZE];
    std::memcpy(next, m_working, BLOCK_SIZE);
    // The root pointer loses its in-transaction marker here, as only the plain block number
    // belongs on disk.
    m_accessor->setRoot(next, m_accessor->getRoot(next) & mask());
    putLE32(next + HEADER_COMMIT_COUNTER, getLE32(next + HEADER_COMMIT_COUNTER) + 1);
    // Saved before writeHeader replaces m_committed; it serves to restore the old header on
    // failure and becomes m_previous on success.
    uint8_t before[BLOCK_SIZE];
    std::memcpy(before, m_committed, BLOCK_SIZE);
    if (const uint32_t code = writeHeader(next)) {
        restoreHeader(before);
        return code;
    }
    if (!m_stream->flush()) {
        // The new header may or may not be on disk: put the old one back, so that the file
        // holds the state the failure reports.
        restoreHeader(before);
        return DBA_FLUSH_FILE;
    }

    std::memcpy(m_previous, before, BLOCK_SIZE);
    std::memcpy(m_working, m_committed, BLOCK_SIZE);
    m_undoAvailable = true;
    m_redoAvailable = false;
    m_lastSeenCounter = getLE32(m_committed + HEADER_COMMIT_COUNTER);
    if (cpplib::TCRefPtr<cpplib::TimeSystem> time = m_platform->getTimeSystem()) {
        uint64_t now = 0;
        time->now(now);
        m_stream->setTimes(now);
    }
    // With the marker masked off, cached blocks count as committed, and the next transaction will
    // not take them for its own new ones.
    m_cache.forEach([this](BlockNode* node) { node->number &= mask(); });
    m_cache.trim();
    if (m_bitmap.loaded()) {
        // Until this point wasUsedAtCommit answers for the earlier state. The allocation cursor
        // then goes back to the lowest block freed, where space may have opened up.
        m_bitmap.commit();
        m_cursor = m_lowestFreed;
        m_lowestFreed = 0;
    }
    m_headerDirty = false;
    m_blocksWritten = false;
    return RESULT_OK;
}

void DBAccess::restoreHeader(const uint8_t* header)
{
    uint8_t sealed[BLOCK_SIZE];
    // Best effort: the failure that led here is what gets reported.
    if (m_header.write(header, sealed) == RESULT_OK)
        m_stream->flush();
    std::memcpy(m_committed, header, BLOCK_SIZE);
}

void DBAccess::rollback()
{
    dropBlockCache();
    std::memcpy(m_working, m_committed, BLOCK_SIZE);
    // The abandoned transaction may have switched the access format, so it is set again from the
    // committed header.
    if (m_stream)
        takeAccessFormat(m_committed);
    m_headerDirty = false;
    m_redoAvailable = false;
    // Blocks written since the last commit may lie over the state before it.
    if (m_blocksWritten)
        m_undoAvailable = false;
    m_blocksWritten = false;
}

void DBAccess::dropBlockCache()
{
    releaseRoot();
    m_cache.invalidateAll();
    m_bitmap.unload();
    m_cursor = 0;
    m_lowestFreed = 0;
}

uint32_t DBAccess::undoLastCommit()
{
    if (m_lockDepth > 0)
        return DBA_ERR_NOT_UNDOABLE;
    return undoCommit();
}

// Acts as undo and redo in turn. After a commit the flags are undo true and redo false; a call
// swaps the headers and both flags, and a second call swaps them back. Pending header changes make
// it refuse, since the swap would discard them.
uint32_t DBAccess::undoCommit()
{
    if (!m_stream)
        return DBA_DATABASE_NOT_OPEN;
    if ((!m_undoAvailable && !m_redoAvailable) || m_headerDirty)
        return DBA_ERR_NOT_UNDOABLE;
    dropBlockCache();
    uint8_t before[BLOCK_SIZE];
    std::memcpy(before, m_committed, BLOCK_SIZE);
    uint32_t code = writeHeader(m_previous);
    if (!code && !m_stream->flush())
        code = DBA_FLUSH_FILE;
    if (code) {
        restoreHeader(before);
        std::memcpy(m_working, m_committed, BLOCK_SIZE);
        m_undoAvailable = m_redoAvailable = false;
        return code;
    }
    std::memcpy(m_previous, before, BLOCK_SIZE);
    std::memcpy(m_working, m_committed, BLOCK_SIZE);
    // The state returned to may be one of an older access format, before its bitmap was built.
    takeAccessFormat(m_committed);
    m_undoAvailable = !m_undoAvailable;
    m_redoAvailable = !m_redoAvailable;
    m_lastSeenCounter = getLE32(m_committed + HEADER_COMMIT_COUNTER);
    return RESULT_OK;
}

uint32_t DBAccess::beginTransaction(bool write)
{
    if (!m_stream)
        return DBA_DATABASE_NOT_OPEN;
    if (write && m_readOnly)
        return DBA_ERR_READ_ONLY;
    // The write setting of the outermost call stays in force for nested ones.
    if (m_lockDepth > 0) {
        ++m_lockDepth;
        return RESULT_OK;
    }
    if (const uint32_t code = lockTransaction(write))
        return code;
    if (const uint32_t code = refreshHeader(false)) {
        unlockTransaction();
        return code;
    }
    m_writeEnabled = write;
    return RESULT_OK;
}

// An inner level hands its code back without committing or rolling back, so a failure there must
// be passed on to the outermost call to have an effect. A failed commit is rolled back as well.
uint32_t DBAccess::endTransaction(uint32_t code)
{
    if (m_lockDepth > 1) {
        --m_lockDepth;
        return code;
    }
    if (code == RESULT_OK)
        code = commit();
    if (code != RESULT_OK)
        rollback();
    // Outside a transaction, writing stays enabled only for a file that is neither read-only nor
    // open in a shared mode.
    m_writeEnabled = !m_readOnly && !(m_mode & MODE_ANY_SHARED);
    if (m_lockDepth == 1)
        unlockTransaction();
    return code;
}

uint32_t DBAccess::lockTransaction(bool write)
{
    if (const uint32_t code = lockNamedMutex())
        return code;
    // In the shared modes the file lock is what keeps two processes' transactions apart.
    if ((m_mode & MODE_ANY_SHARED) && m_header.lockFile(write, LOCK_WAIT_MILLISECONDS)) {
        // The mutex is taken before the file lock, so it has to be given back when the file lock
        // fails.
        unlockNamedMutex();
        return DBA_UNABLE_TO_LOCK;
    }
    return RESULT_OK;
}

void DBAccess::unlockTransaction()
{
    if (m_mode & MODE_ANY_SHARED)
        m_header.unlockFile();
    unlockNamedMutex();
}

uint32_t DBAccess::undoIfUnchanged()
{
    if (m_lockDepth != 0)
        return DBA_ERR_NOT_UNDOABLE;
    if (!m_stream)
        return DBA_DATABASE_NOT_OPEN;
    if (const uint32_t code = lockTransaction(true))
        return code;
    uint32_t code = refreshHeader(false);
    if (!code)
        code = m_changedByOtherWriter ? DBA_ERR_FOREIGN_CHANGES : undoCommit();
    unlockTransaction();
    return code;
}

// Without force the header is read again only in the shared modes. If another writer has changed
// it, the new header is adopted and uncommitted changes held here are lost.
uint32_t DBAccess::refreshHeader(bool force)
{
    if (!m_stream)
        return DBA_DATABASE_NOT_OPEN;
    m_changedByOtherWriter = false;
    if (!force && !(m_mode & MODE_SHARED_ALWAYS) && !(m_mode & (MODE_SHARED | MODE_SHARED_COUNTER)))
        return RESULT_OK;
    uint8_t header[BLOCK_SIZE];
    if (const uint32_t code = m_header.read(header))
        return code;
    // The whole block is compared: two commits can leave the same checksum.
    if (std::memcmp(header, m_committed, BLOCK_SIZE) == 0)
        return RESULT_OK;
    bool moved = false;
    // Validated before anything is replaced, so a bad header leaves the current state in place.
    if (const uint32_t code = BlockFileHeader::validate(header, m_banner, moved))
        return code;
    dropBlockCache();
    std::memcpy(m_committed, header, BLOCK_SIZE);
    std::memcpy(m_working, header, BLOCK_SIZE);
    takeAccessFormat(header);
    m_headerDirty = false;
    m_changedByOtherWriter = true;
    // m_previous no longer holds the state just before the adopted header, so there is nothing
    // valid to swap back to.
    m_undoAvailable = m_redoAvailable = false;
    m_lastSeenCounter = getLE32(header + HEADER_COMMIT_COUNTER);
    return RESULT_OK;
}

} // namespace DBWallet
