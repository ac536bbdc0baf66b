#pragma once
#include "base/FileSystem.h"
#include "base/PlatformFactory.h"
#include "base/TCRefPtr.h"
#include "base/ThreadSystem.h"
#include "walletdb/blockfile/BlockCache.h"
#include "walletdb/blockfile/BlockFileHeader.h"
#include "walletdb/blockfile/BlockFileLayout.h"
#include "walletdb/blockfile/FreeSpaceBitmap.h"

#include <cstdint>
#include <functional>
#include <string>

namespace DBWallet {

// The wallet file as an array of 512-byte blocks: block 0 is the header, every other block
// belongs to a section (a numbered run of data blocks reached through a small index tree) or to
// the free-space bitmap. Every change is copy-on-write: a committed block is never overwritten,
// so a commit takes effect with the single write of the header after the changed blocks are on
// disk, and a roll back only forgets cached blocks. Results are the codes of ResultCodes.h.
class DBAccess {
public:
    class BlockAccessor;
    class BlockAccessor16;
    class BlockAccessor32;

    // Open mode flags.
    static constexpr uint32_t MODE_READ_ONLY = 1;
    // Retry read-only when opening an existing file for writing fails.
    static constexpr uint32_t MODE_FALLBACK_READ_ONLY = 2;
    static constexpr uint32_t MODE_SHARE_READ = 4;
    // Shared files: re-read the header at the start of every transaction when it changed ...
    static constexpr uint32_t MODE_SHARED = 8;
    // ... when the change counter says another writer committed ...
    static constexpr uint32_t MODE_SHARED_COUNTER = 16;
    // ... or always.
    static constexpr uint32_t MODE_SHARED_ALWAYS = 32;
    static constexpr uint32_t MODE_ANY_SHARED = MODE_SHARED | MODE_SHARED_COUNTER | MODE_SHARED_ALWAYS;
    // The open makes a new wallet: in a temporary file the file system has just made for it
    // (written through the descriptor that made it), or in a file it creates itself. A file that
    // is there already with anything in it is refused (DBW_FILE_EXISTS) and left alone.
    static constexpr uint32_t MODE_NEW_FILE = 64;

    // What checkIntegrity found in the committed state, in this order.
    struct IntegrityReport {
        bool Valid = false;
        bool Truncated = false; // the header counts more blocks than the file holds
        bool RootPresent = false;
        bool Sxn0Present = false;  // every directory block lies inside the file
        uint32_t NumDataBlks = 0;  // blocks the header counts
        uint32_t NumFileBlks = 0;  // file size / 512
        uint32_t NumTotalBlks = 0; // references to blocks inside the file, the header included
        uint32_t NumWasteBlks = 0; // counted blocks no section uses, plus extra references
        uint32_t NumSxn0InvalidBlks = 0;
        uint32_t NumOverUsed = 0;    // references beyond the first to one block
        uint32_t NumTruncated = 0;   // references to counted blocks beyond the end of the file
        uint32_t NumInvalidBlks = 0; // references beyond the header's block count
        uint32_t NumLostBlks = 0;    // marked in use in the bitmap but used by no section
        uint32_t NumAtRiskBlks = 0;  // used by a section but free in the bitmap
    };

    static constexpr const char* DEFAULT_BANNER = "\r\n\r\nThis is an Velmo Software data file.";

    // Without a platform the process platform serves. Access format 2 gives 16-bit block
    // numbers, 3 gives 32-bit ones (for new files; an existing file keeps its own).
    explicit DBAccess(cpplib::PlatformFactory* platform = nullptr, uint32_t accessFormat = 2);
    DBAccess(const DBAccess&) = delete;
    DBAccess& operator=(const DBAccess&) = delete;
    virtual ~DBAccess();

    // The text written into the header of a new file; not copied, it must outlive the object.
    void setBanner(const char* banner) { m_banner = banner; }

    [[nodiscard]] virtual uint32_t open(const wchar_t* path, bool& created, uint32_t modeFlags, int creationAttribute);
    [[nodiscard]] virtual uint32_t openFile(const cpplib::TCRefPtr<cpplib::File>& file, bool& created,
                                            uint32_t modeFlags, int creationAttribute);
    virtual uint32_t close();
    [[nodiscard]] virtual uint32_t getIdentifier(uint32_t identifier[8]) const;
    [[nodiscard]] virtual uint32_t setIdentifier(const uint32_t identifier[8]);
    [[nodiscard]] virtual uint32_t getAppData(void* buffer, uint32_t size) const;
    [[nodiscard]] virtual uint32_t setAppData(const void* data, uint32_t size);
    // Writes the changed blocks and bitmap pages, flushes, then writes the header and flushes.
    [[nodiscard]] virtual uint32_t commit();
    // Forgets every change since the last commit.
    virtual void rollback();
    // Returns to the state before the last commit; a second undo returns to the later state.
    [[nodiscard]] virtual uint32_t undoLastCommit();
    // Transactions nest; only the outermost end commits (code 0) or rolls back (any other).
    [[nodiscard]] virtual uint32_t beginTransaction(bool write);
    [[nodiscard]] virtual uint32_t endTransaction(uint32_t code);
    // Undo from outside any transaction, refused (36) when another writer committed since.
    [[nodiscard]] virtual uint32_t undoIfUnchanged();
    // Forgets the cached blocks and the bitmap, so that the next reads come from the file.
    virtual void dropBlockCache();
    // Whether the header or any block changed since the last commit.
    virtual bool isDirty() const { return m_headerDirty; }

    // The platform whose services the file uses; the wallet layer takes time and randomness from it.
    cpplib::PlatformFactory* platform() const { return m_platform; }
    bool isOpen() const { return bool(m_stream); }
    // The file object the stream was opened from; null while closed.
    const cpplib::TCRefPtr<cpplib::File>& getFile() const { return m_file; }
    // The header's commit counter; setting it marks the header dirty, so the next commit writes
    // it (raised by one, as every commit does).
    [[nodiscard]] uint32_t getCommitCount() const;
    void setCommitCount(uint32_t count);
    bool isReadOnly() const { return m_readOnly; }
    [[nodiscard]] uint32_t getAccessFormat() const { return m_accessFormat; }
    [[nodiscard]] uint32_t getOpenMode() const { return m_mode; }
    const std::wstring& getPath() const { return m_path; }
    bool getFileSize(int64_t& size);
    uint64_t getDateModified();
    uint64_t getDateCreated();
    uint64_t getDateAccessed();

    // Free entries of the directory, from section 2 on, counting the directory blocks not yet
    // made as free.
    [[nodiscard]] uint32_t countAvailableSections(uint32_t& count);
    // Bytes of the blocks the bitmap holds free.
    [[nodiscard]] uint32_t getFreeSpace(uint64_t& bytes);
    // Sections the directory's blocks hold.
    [[nodiscard]] uint32_t getDirectoryCapacity(uint32_t& capacity);
    // Moves the blocks near the end of the file into free blocks before it and cuts the file:
    // 24 with changes not yet committed, 25 when it would gain nothing.
    [[nodiscard]] uint32_t compactFile();
    // Walks the committed state and compares it with the bitmap; the report says what it found.
    [[nodiscard]] uint32_t checkIntegrity(IntegrityReport& report);

    // Sections. Number 0 asks createSection for the first free number from 2 on.
    [[nodiscard]] uint32_t createSection(uint32_t& number, uint8_t type, uint8_t flags);
    [[nodiscard]] uint32_t deleteSection(uint32_t number);
    [[nodiscard]] uint32_t truncateSection(uint32_t number, uint32_t blockCount);
    [[nodiscard]] uint32_t setSectionInfo(uint32_t number, uint16_t value);
    [[nodiscard]] uint32_t setSectionInfo2(uint32_t number, uint16_t value);
    // A copy of the 64-byte directory entry.
    [[nodiscard]] uint32_t getSectionEntry(uint32_t number, uint8_t entry[BlockFileLayout::ENTRY_SIZE]);

    // Data block `index` of a section, pinned; a block not yet present reads as zeros. Beyond
    // the most blocks a section holds, DBA_NO_MORE_SPACE.
    [[nodiscard]] uint32_t getBlock(uint32_t section, uint32_t index, BlockNode*& node);
    // Makes the cached block writable (moving a committed block to a new one) and marks it
    // changed; call it before changing the buffer. With release the node is unpinned.
    [[nodiscard]] uint32_t writeBlock(BlockNode* node, bool release);
    // getBlock and writeBlock in one, for a caller that fills the whole buffer: a block not
    // cached is not read (its buffer holds zeros). Pinned, as getBlock gives it.
    [[nodiscard]] uint32_t overwriteBlock(uint32_t section, uint32_t index, BlockNode*& node);
    void releaseBlock(BlockNode* node);
    // Copies `count` data blocks of a section from `first` on into `out` (512 bytes each), as
    // getBlock would give them: cached blocks from the cache, the others from the file, each run
    // of adjacent blocks in one read. What it reads is not cached: the caller keeps the copy.
    [[nodiscard]] uint32_t readSectionBlocks(uint32_t section, uint32_t first, uint32_t count, uint8_t* out);

private:
    // The most blocks a commit writes in one call.
    static constexpr size_t BLOCKS_PER_WRITE = 256;
    // How long the named mutex and, in the shared modes, the file lock are waited for.
    static constexpr uint32_t LOCK_WAIT_MILLISECONDS = 10000;
    // Times an open that finds the file empty lets the lock go for its maker before taking the
    // file for empty.
    static constexpr uint32_t EMPTY_FILE_YIELDS = 4;
    // Times a missing file is made or an existing one opened when another process keeps making
    // and removing it in between.
    static constexpr uint32_t MAKE_TRIES = 4;

    // Opening and the header. `created` says whether this open made the file.
    [[nodiscard]] uint32_t openStream(const cpplib::TCRefPtr<cpplib::File>& file, bool& created, int creationAttribute);
    // Makes the file exclusively when it is missing, else opens it; `made` only when this call
    // made it, so that no open takes another's new file for its own.
    cpplib::TCRefPtr<cpplib::FileStream> openOrMake(const cpplib::TCRefPtr<cpplib::File>& file,
                                                    cpplib::OpenAccess access, cpplib::OpenShare share,
                                                    int creationAttribute, bool& made);
    [[nodiscard]] uint32_t lockNamedMutex();
    void unlockNamedMutex();
    [[nodiscard]] uint32_t initNewFile();
    [[nodiscard]] uint32_t initBlockStructures();
    // Reads, checks and takes the header of an existing file, and caches the directory's root.
    [[nodiscard]] uint32_t readHeader();
    // Writes the header and takes it as the committed one.
    [[nodiscard]] uint32_t writeHeader(const uint8_t* header);
    // Writes a header back after a failed commit or undo, so the file keeps the state it had.
    void restoreHeader(const uint8_t* header);
    [[nodiscard]] uint32_t undoCommit();
    [[nodiscard]] uint32_t lockTransaction(bool write);
    void unlockTransaction();
    [[nodiscard]] uint32_t refreshHeader(bool force);
    void chooseAccessor(uint32_t accessFormat);
    // The access format (and accessor) a header names.
    void takeAccessFormat(const uint8_t* header);
    void resetState();

    // Raw blocks of the file.
    [[nodiscard]] uint32_t readRaw(uint32_t number, uint8_t* buffer);
    // `count` adjacent blocks from `number` on.
    [[nodiscard]] uint32_t writeRaw(uint32_t number, uint32_t count, const uint8_t* buffer);

    // The cache and the index trees.
    [[nodiscard]] uint32_t getDataBlock(uint32_t section, uint32_t index, BlockNode*& node, bool read);
    // With read false a block not cached is not read: its buffer holds zeros.
    [[nodiscard]] uint32_t getBlockAt(uint32_t section, uint32_t index, uint32_t level, BlockNode*& node,
                                      bool read = true);
    [[nodiscard]] uint32_t takeNode(BlockNode*& node);
    void dropNode(BlockNode* node);
    [[nodiscard]] uint32_t findPointer(uint32_t section, uint32_t index, uint32_t level, uint32_t& value);
    [[nodiscard]] uint32_t setPointer(uint32_t section, uint32_t index, uint32_t level, uint32_t value, bool freeOld);
    [[nodiscard]] uint32_t growTree(uint32_t section, BlockNode* directory, uint8_t* entry);
    void prepareForChange(BlockNode* node) const;
    [[nodiscard]] uint32_t readEntry(uint32_t section, BlockNode*& directory, uint8_t*& entry);
    // The number of blocks the section's directory entry records.
    [[nodiscard]] uint32_t readEntryBlockCount(uint32_t section, uint32_t& count);
    [[nodiscard]] uint32_t changeEntry(uint32_t section, BlockNode*& directory, uint8_t*& entry);
    static void markSectionChanged(uint8_t* entry);
    [[nodiscard]] uint32_t checkSection(uint32_t section) const;
    [[nodiscard]] uint32_t freeIndexTree(uint32_t section, uint32_t index, uint32_t level);
    [[nodiscard]] uint32_t setEntryWord(uint32_t section, uint32_t offset, uint16_t value);
    // Calls `visit` with every section in use (its number and a copy of its entry); stops at the
    // first non-zero answer, which it returns.
    [[nodiscard]] uint32_t forEachSection(const std::function<uint32_t(uint32_t, const uint8_t*)>& visit);

    // Compaction.
    [[nodiscard]] uint32_t estimateRewrittenIndexBlocks(uint32_t limit, uint32_t& count);
    [[nodiscard]] uint32_t subtreeReaches(uint32_t section, uint32_t index, uint32_t level, uint32_t limit,
                                          uint32_t& count, bool& reaches);
    [[nodiscard]] uint32_t relocateFrom(uint32_t& threshold);
    [[nodiscard]] uint32_t relocateTree(uint32_t section, uint32_t index, uint32_t level, uint32_t blocks,
                                        uint32_t& threshold);
    [[nodiscard]] uint32_t relocate(uint32_t section, uint32_t index, uint32_t level, uint32_t& threshold);
    [[nodiscard]] uint32_t writeChangedBlocks();
    void releaseRoot();
    bool isNew(uint32_t pointer) const { return (pointer & flag()) != 0; }
    [[nodiscard]] uint32_t flag() const;
    [[nodiscard]] uint32_t mask() const;

    // Free space.
    [[nodiscard]] uint32_t loadBitmap();
    [[nodiscard]] uint32_t rebuildBitmap();
    [[nodiscard]] uint32_t highestBlockInUse() const;
    [[nodiscard]] uint32_t allocateBlock(uint32_t& number);
    [[nodiscard]] uint32_t freeBlock(uint32_t number);
    [[nodiscard]] uint32_t writeBitmapPages();

    cpplib::PlatformFactory* m_platform;
    BlockFileHeader m_header;
    cpplib::TCRefPtr<cpplib::FileSystem> m_fileSystem;
    cpplib::TCRefPtr<cpplib::FileStream> m_stream;
    cpplib::TCRefPtr<cpplib::File> m_file;
    uint32_t m_mode = 0;
    uint32_t m_accessFormat;
    uint32_t m_createFormat;

    uint8_t m_committed[BlockFileLayout::BLOCK_SIZE] = {};
    uint8_t m_working[BlockFileLayout::BLOCK_SIZE] = {};
    uint8_t m_previous[BlockFileLayout::BLOCK_SIZE] = {};

    BlockNode* m_root = nullptr; // the directory's first block, pinned while cached
    const BlockAccessor* m_accessor = nullptr;
    BlockCache m_cache;

    uint32_t m_lastSeenCounter = 0;
    // Nesting depth of transactions; 1 while the outermost holds the named mutex.
    int32_t m_lockDepth = 0;

    bool m_writeEnabled = true;
    bool m_headerDirty = false;
    bool m_changedByOtherWriter = false;
    bool m_readOnly = false;
    bool m_undoAvailable = false;
    bool m_redoAvailable = false;
    // Blocks reached the file since the last commit: they may lie over blocks of the state
    // before it, so that state can no longer be returned to.
    bool m_blocksWritten = false;

    const char* m_banner = DEFAULT_BANNER;
    std::wstring m_path;

    FreeSpaceBitmap m_bitmap;
    uint32_t m_cursor = 0;
    uint32_t m_lowestFreed = 0; // 0: nothing freed since the last commit
};

// Holds one pinned block node and releases it when the scope ends.
class BlockHolder {
public:
    explicit BlockHolder(DBAccess& access) : m_access(access) {}
    BlockHolder(const BlockHolder&) = delete;
    BlockHolder& operator=(const BlockHolder&) = delete;
    ~BlockHolder() { release(); }

    [[nodiscard]] uint32_t get(uint32_t section, uint32_t index)
    {
        release();
        return m_access.getBlock(section, index, m_node);
    }
    [[nodiscard]] uint32_t write() { return m_access.writeBlock(m_node, false); }
    // A data block the caller fills whole, made writable without reading it.
    [[nodiscard]] uint32_t overwrite(uint32_t section, uint32_t index)
    {
        release();
        return m_access.overwriteBlock(section, index, m_node);
    }
    void release()
    {
        if (m_node)
            m_access.releaseBlock(m_node);
        m_node = nullptr;
    }
    // For calls that hand out a pinned node: the holder takes it over.
    BlockNode*& target()
    {
        release();
        return m_node;
    }
    BlockNode* node() const { return m_node; }
    uint8_t* data() const { return m_node->data; }

private:
    DBAccess& m_access;
    BlockNode* m_node = nullptr;
};

} // namespace DBWallet
