/*
 * Opens and closes the block file, sets up an empty one, and gives access to its header fields,
 * raw blocks and dates. `openFile` takes the named mutex, then the stream and its file lock, and
 * goes on to either `initNewFile` or `readHeader`; a failure on the way ends in `close`, which
 * also starts each open. `m_working` holds the header as edited and `m_committed` the one last
 * read or written; the setters change only the first and set `m_headerDirty`. The access format
 * picks the accessor, through which the root, block count and directory slots are reached.
 */
#include "walletdb/blockfile/DBAccess.h"

#include "walletdb/blockfile/BlockAccessor.h"
#include "walletdb/blockfile/LittleEndian.h"
#include "walletdb/blockfile/RawBlockIO.h"
#include "walletdb/blockfile/ResultCodes.h"

#include <algorithm>
#include <cstring>

namespace DBWallet {

using namespace BlockFileLayout;

namespace {

constexpr int PATH_CAPACITY = 1024;

} // namespace

// The format asked for is kept in `m_createFormat` as well, because opening a file replaces
// `m_accessFormat` with the file's own; `resetState` brings it back and `initNewFile` creates with
// it.
DBAccess::DBAccess(cpplib::PlatformFactory* platform, uint32_t accessFormat)
    : m_platform(platform ? platform : GetPlatform()), m_header(m_platform), m_accessFormat(accessFormat),
      m_createFormat(accessFormat)
{
    chooseAccessor(accessFormat);
}

DBAccess::~DBAccess() { close(); }

void DBAccess::chooseAccessor(uint32_t accessFormat) { m_accessor = &BlockAccessor::forFormat(accessFormat); }

// The header must have passed `validate`, which limits the format to 0 to 3. The accessor changes
// with the format so that the two agree.
void DBAccess::takeAccessFormat(const uint8_t* header)
{
    m_accessFormat = getLE16(header + HEADER_ACCESS_FORMAT);
    chooseAccessor(m_accessFormat);
}

uint32_t DBAccess::flag() const { return m_accessor->limits.newBlockFlag; }

uint32_t DBAccess::mask() const { return m_accessor->limits.numberMask; }

uint32_t DBAccess::open(const wchar_t* path, bool& created, uint32_t modeFlags, int creationAttribute)
{
    created = false;
    cpplib::TCRefPtr<cpplib::FileSystem> fileSystem = m_platform->getFileSystem();
    cpplib::TCRefPtr<cpplib::File> file = fileSystem ? fileSystem->makeFile(path) : nullptr;
    if (!file)
        return DBA_FILE_OPEN;
    return openFile(file, created, modeFlags, creationAttribute);
}

uint32_t DBAccess::openFile(const cpplib::TCRefPtr<cpplib::File>& file, bool& created, uint32_t modeFlags,
                            int creationAttribute)
{
    close();
    created = false;
    m_fileSystem = m_platform->getFileSystem();
    if (!file || !m_fileSystem)
        return DBA_FILE_OPEN;
    wchar_t path[PATH_CAPACITY] = {};
    file->getPath(path, PATH_CAPACITY);
    m_path = path;

    uint32_t code = m_header.createMutex(m_path);
    // The mutex is taken before the file is touched, so two opens of one path do not run the steps
    // below at the same time.
    if (!code)
        code = lockNamedMutex();
    if (code) {
        close();
        return code;
    }

    const bool newFile = (modeFlags & MODE_NEW_FILE) != 0;
    // Set after `close`, whose `resetState` clears the mode; `openStream` and `openOrMake` read
    // it.
    m_mode = modeFlags;
    m_readOnly = (modeFlags & MODE_READ_ONLY) != 0;
    code = openStream(file, created, creationAttribute);
    // Another process can fill the new file between its creation and the lock; with
    // `MODE_NEW_FILE` that counts as an existing file.
    if (!code && newFile && m_stream->getSize() > 0)
        code = DBW_FILE_EXISTS;
    // What this open did not make is never taken for new, so a failure does not remove it.
    if (code && newFile)
        created = false;
    if (!code && (modeFlags & MODE_SHARED_COUNTER)) {
        // This platform offers no inter-process change counter.
        cpplib::TCRefPtr<cpplib::IPCSystem> ipc = m_platform->getIPCSystem();
        if (!ipc || !ipc->createObject((BlockFileHeader::sharedObjectName(m_path) + L"/MAP").c_str()))
            code = DBA_SHARED_PAGE_CREATE;
    }
    if (!code)
        code = created ? initNewFile() : readHeader();
    if (!code) {
        m_lastSeenCounter = getLE32(m_committed + HEADER_COMMIT_COUNTER);
        // Setting up a new file needed writing enabled; from here only an unshared, writable open
        // keeps it. In the shared modes the file lock goes too, and the mutex is given up whatever
        // the mode.
        m_writeEnabled = !m_readOnly && !(m_mode & MODE_ANY_SHARED);
        if (m_mode & MODE_ANY_SHARED)
            m_header.unlockFile();
        if (m_lockDepth >= 1)
            unlockNamedMutex();
        return RESULT_OK;
    }
    close();
    return code;
}

uint32_t DBAccess::openStream(const cpplib::TCRefPtr<cpplib::File>& file, bool& created, int creationAttribute)
{
    created = false;
    if (m_readOnly && ((m_mode & MODE_NEW_FILE) || !file->exists()))
        return DBA_ERR_FILE_DOES_NOT_EXIST;
    const bool shared = (m_mode & MODE_ANY_SHARED) != 0;
    const cpplib::OpenShare share = shared                       ? cpplib::OpenShare::ReadWrite
                                    : (m_mode & MODE_SHARE_READ) ? cpplib::OpenShare::Read
                                                                 : cpplib::OpenShare::None;
    bool made = false;
    cpplib::TCRefPtr<cpplib::FileStream> stream = openOrMake(
        file, m_readOnly ? cpplib::OpenAccess::Read : cpplib::OpenAccess::ReadWrite, share, creationAttribute, made);
    // An open that tried to create the file is not repeated for reading, since the fallback opens
    // existing files only.
    if (!stream && (m_mode & MODE_FALLBACK_READ_ONLY) && !m_readOnly && !made) {
        // Reading only, it can let others write.
        stream = m_fileSystem->openStreamForFile(file, cpplib::OpenAccess::Read, share | cpplib::OpenShare::Write,
                                                 cpplib::OpenDisposition::OpenExisting, cpplib::OpenOptions::None,
                                                 cpplib::OpenOptions::None);
        if (stream)
            m_readOnly = true;
    }
    if (!stream) {
        const int error = m_fileSystem->getLastError();
        if (m_fileSystem->isErrorOfKind(error, cpplib::FileErrorKind::Busy))
            return DBA_FILE_INUSE;
        if ((m_mode & MODE_NEW_FILE) && m_fileSystem->isErrorOfKind(error, cpplib::FileErrorKind::Exists))
            return DBW_FILE_EXISTS;
        // Other system errors are returned negated: error 5 becomes 0xFFFFFFFB. When the system
        // reports 0, `DBA_FILE_OPEN` keeps the failure from looking like success.
        return error ? uint32_t(-error) : DBA_FILE_OPEN;
    }
    created = made;
    m_stream = stream;
    m_file = file;
    m_header.attach(stream);
    // Writers hold the file exclusively, readers shared, for as long as it is open; in the
    // shared modes only while opening and during transactions.
    const uint32_t locked = created ? m_header.lockNewFile(!m_readOnly, LOCK_WAIT_MILLISECONDS)
                                    : m_header.lockFile(!m_readOnly, shared ? LOCK_WAIT_MILLISECONDS : 0);
    if (locked)
        return DBA_FILE_INUSE;
    // Empty, and not made by this open: its maker may not have locked it yet.
    if (!created && m_stream->getSize() == 0 && m_header.yieldEmptyFile(!m_readOnly, EMPTY_FILE_YIELDS))
        return DBA_FILE_INUSE;
    return RESULT_OK;
}

cpplib::TCRefPtr<cpplib::FileStream> DBAccess::openOrMake(const cpplib::TCRefPtr<cpplib::File>& file,
                                                          cpplib::OpenAccess access, cpplib::OpenShare share,
                                                          int creationAttribute, bool& made)
{
    using cpplib::FileErrorKind;
    using cpplib::OpenDisposition;
    const bool newFile = (m_mode & MODE_NEW_FILE) != 0;
    for (uint32_t tries = 1;; ++tries) {
        // A read-only open never creates the file, even when it vanished since the test.
        made = newFile || (!m_readOnly && !file->exists());
        cpplib::TCRefPtr<cpplib::FileStream> stream = m_fileSystem->openStreamForFile(
            file, access, share, made ? OpenDisposition::CreateNew : OpenDisposition::OpenExisting,
            cpplib::OpenOptions(creationAttribute), cpplib::OpenOptions::None);
        // `MODE_NEW_FILE` and read-only opens get one try: `made` is fixed for them, so testing
        // again could not change how the file is opened.
        if (stream || newFile || m_readOnly || tries == MAKE_TRIES)
            return stream;
        // Made, or removed, by another process between the test and the open: test again.
        const int error = m_fileSystem->getLastError();
        // Only the error that fits the race is retried: a create that finds the file, or an open
        // that does not. Any other is left for `openStream` to report.
        if (!m_fileSystem->isErrorOfKind(error, made ? FileErrorKind::Exists : FileErrorKind::NotFound))
            return stream;
    }
}

uint32_t DBAccess::lockNamedMutex()
{
    if (const uint32_t code = m_header.lockMutex(LOCK_WAIT_MILLISECONDS))
        return code;
    // A depth above 0 records that the mutex is held; `openFile` and `close` look at it to decide
    // whether to unlock.
    m_lockDepth = 1;
    return RESULT_OK;
}

void DBAccess::unlockNamedMutex()
{
    m_header.unlockMutex();
    m_lockDepth = 0;
}

uint32_t DBAccess::close()
{
    // The root is released before `clear`, which deletes nodes without looking at their pins.
    releaseRoot();
    m_cache.clear();
    m_bitmap.unload();
    if (m_lockDepth > 0)
        unlockNamedMutex();
    m_header.dropMutex();
    // Detaching releases the file lock through the stream, so it comes before the stream is
    // closed.
    m_header.attach(nullptr);
    if (m_stream)
        m_stream->close();
    m_stream = nullptr;
    m_file = nullptr;
    m_fileSystem = nullptr;
    m_path.clear();
    resetState();
    return RESULT_OK;
}

void DBAccess::resetState()
{
    m_mode = 0;
    m_accessFormat = m_createFormat;
    chooseAccessor(m_accessFormat);
    std::memset(m_committed, 0, BLOCK_SIZE);
    std::memset(m_working, 0, BLOCK_SIZE);
    std::memset(m_previous, 0, BLOCK_SIZE);
    m_lastSeenCounter = 0;
    m_lockDepth = 0;
    m_writeEnabled = true;
    m_headerDirty = false;
    m_changedByOtherWriter = false;
    m_readOnly = false;
    m_undoAvailable = false;
    m_redoAvailable = false;
    m_blocksWritten = false;
    m_cursor = 0;
    m_lowestFreed = 0;
}

uint32_t DBAccess::initNewFile()
{
    m_writeEnabled = true;
    m_accessFormat = m_createFormat;
    chooseAccessor(m_accessFormat);
    BlockFileHeader::initialize(m_working, m_banner, m_accessFormat);
    // The header goes out first, with a root of 0. From then on the file is no longer empty for
    // another opener in `yieldEmptyFile`, and a stop before the tree is committed leaves a file
    // that `readHeader` can finish.
    if (const uint32_t code = writeHeader(m_working))
        return code;
    return initBlockStructures();
}

uint32_t DBAccess::initBlockStructures()
{
    m_headerDirty = true;
    m_bitmap.reset(m_accessor->limits.bitmapPages);
    m_bitmap.markUsed(0);
    m_bitmap.markUsed(1);
    m_cursor = 0;
    m_lowestFreed = 0;
    // Block 1 follows the header, which makes the block count 2. The header, the node and slot 0
    // all get this same number, with the new-block flag in it.
    const uint32_t root = 1 | flag();
    m_accessor->setBlockCount(m_working, 2);
    m_accessor->setRoot(m_working, root);

    releaseRoot();
    m_cache.invalidateAll();
    BlockNode* node = nullptr;
    if (const uint32_t code = takeNode(node))
        return code;
    node->section = SECTION_DIRECTORY;
    node->index = 0;
    node->level = 0;
    node->number = root;
    // This pin belongs to `m_root` and keeps `reuse` and `trim` from taking the node once it is no
    // longer changed.
    node->pins = 1;
    std::memset(node->data, 0, BLOCK_SIZE);
    m_cache.publish(node);
    m_cache.markChanged(node);
    uint8_t* directory = node->data;
    // Entry 0, bytes 0 to 63, describes the directory itself: one block, found in slot 0. The
    // bitmap's entry starts at byte 64 and gets only its type; its block count stays 0 here.
    m_accessor->setEntryBlockCount(directory, 1);
    directory[ENTRY_GROWN] = 1;
    directory[ENTRY_TYPE] = TYPE_DIRECTORY;
    putLE16(directory + ENTRY_INFO, uint16_t(ENTRY_SIZE));
    putLE16(directory + ENTRY_INFO2, 2);
    m_accessor->setSlot(directory, 0, root);
    directory[ENTRY_SIZE + ENTRY_TYPE] = TYPE_BITMAP;
    m_root = node;

    const uint32_t code = commit();
    // There is no earlier content to go back to, whatever `commit` recorded.
    m_undoAvailable = false;
    return code;
}

uint32_t DBAccess::readHeader()
{
    const int64_t size = m_stream->getSize();
    if (size == 0)
        return DBA_ERR_SIZE_ZERO_FILE;
    if (const uint32_t code = m_header.read(m_working))
        return code;
    bool moved = false;
    if (const uint32_t code = BlockFileHeader::validate(m_working, m_banner, moved))
        return code;
    // The accessor has to match the file before `getRoot` and `mask` are used, as the width of
    // block numbers depends on the format.
    takeAccessFormat(m_working);
    std::memcpy(m_committed, m_working, BLOCK_SIZE);
    // The next commit writes the header in the current layout.
    m_headerDirty = moved;
    if ((m_accessor->getRoot(m_working) & mask()) == 0)
        return initBlockStructures();
    // Fetching the directory's first block makes an unreadable root fail the open rather than a
    // later access.
    BlockNode* root = nullptr;
    const uint32_t code = getBlockAt(SECTION_DIRECTORY, 0, 0, root);
    releaseBlock(root);
    return code;
}

uint32_t DBAccess::writeHeader(const uint8_t* header)
{
    uint8_t sealed[BLOCK_SIZE];
    if (const uint32_t code = m_header.write(header, sealed))
        return code;
    // Reached only after the write succeeded, so a failure leaves the previous header here. The
    // copy includes the checksum, which `header` itself does not receive.
    std::memcpy(m_committed, sealed, BLOCK_SIZE);
    return RESULT_OK;
}

uint32_t DBAccess::readRaw(uint32_t number, uint8_t* buffer)
{
    if (!m_stream)
        return DBA_DATABASE_NOT_OPEN;
    return readRawBlock(*m_stream, number, buffer);
}

uint32_t DBAccess::writeRaw(uint32_t number, uint32_t count, const uint8_t* buffer)
{
    if (!m_stream)
        return DBA_DATABASE_NOT_OPEN;
    // Counted even when the write fails: part of the blocks may have reached the file.
    if (number != 0)
        m_blocksWritten = true;
    return writeRawBlocks(*m_stream, number, count, buffer);
}

uint32_t DBAccess::getIdentifier(uint32_t identifier[8]) const
{
    for (uint32_t i = 0; i < IDENTIFIER_UNITS; ++i)
        identifier[i] = getLE16(m_working + HEADER_IDENTIFIER + 2 * i);
    return RESULT_OK;
}

uint32_t DBAccess::setIdentifier(const uint32_t identifier[8])
{
    if (!m_writeEnabled)
        return DBA_ERR_NOT_WRITE_ENABLED;
    // Only the low 16 bits of each unit are kept: 0x12345 is stored as 0x2345.
    for (uint32_t i = 0; i < IDENTIFIER_UNITS; ++i)
        putLE16(m_working + HEADER_IDENTIFIER + 2 * i, uint16_t(identifier[i]));
    m_headerDirty = true;
    return RESULT_OK;
}

uint32_t DBAccess::getAppData(void* buffer, uint32_t size) const
{
    // A larger request gets the 256 bytes there are and still `RESULT_OK`; the rest of the buffer
    // is untouched.
    std::memcpy(buffer, m_working + HEADER_APP_AREA, std::min(size, APP_AREA_SIZE));
    return RESULT_OK;
}

uint32_t DBAccess::setAppData(const void* data, uint32_t size)
{
    if (!m_writeEnabled)
        return DBA_ERR_NOT_WRITE_ENABLED;
    // Too much data is refused whole, not cut. Data shorter than 256 bytes leaves the rest of the
    // area as it was.
    if (size > APP_AREA_SIZE)
        return DBA_APP_DATA_SIZE;
    std::memcpy(m_working + HEADER_APP_AREA, data, size);
    m_headerDirty = true;
    return RESULT_OK;
}

bool DBAccess::getFileSize(int64_t& size)
{
    if (!m_stream)
        return false;
    size = m_stream->getSize();
    return true;
}

// A result of 0 means either that no file is open or that the stream could not give the time; the
// other two dates do the same.
uint64_t DBAccess::getDateModified()
{
    uint64_t time = 0;
    if (m_stream && !m_stream->getModificationTime(time))
        time = 0;
    return time;
}

uint64_t DBAccess::getDateCreated()
{
    uint64_t time = 0;
    if (m_stream && !m_stream->getStatusChangeTime(time))
        time = 0;
    return time;
}

uint64_t DBAccess::getDateAccessed()
{
    uint64_t time = 0;
    if (m_stream && !m_stream->getAccessTime(time))
        time = 0;
    return time;
}

} // namespace DBWallet
