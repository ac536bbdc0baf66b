/*
 * Keeps each embedded file as a block-file section of its own and tells those sections by
 * exclusion: numbered 2 or higher, not named by the settings record and not marked free in the
 * directory. Storing writes a new section, while the search walks the directory and compares
 * heads, so that a caller can share an equal file already stored. The clean-up first gathers the
 * sections the cards refer to, then walks the same range and deletes the others. Nothing here
 * commits; that is left to the caller.
 */
#include "walletdb/versions/FileSxnData10.h"

#include "walletdb/DDCardRec.h"
#include "walletdb/DDCardRecLister.h"
#include "walletdb/SettingsRecord.h"
#include "walletdb/WalletDatabase.h"
#include "walletdb/blockfile/BlockFileLayout.h"
#include "walletdb/blockfile/DBAccess.h"
#include "walletdb/blockfile/ResultCodes.h"
#include "walletdb/blockfile/SectionContent.h"
#include "walletdb/blockfile/SectionStream.h"

#include <cstring>
#include <set>

namespace DBWallet {

using namespace BlockFileLayout;

namespace {

constexpr uint32_t kNoSection = 0xFFFF;
constexpr uint32_t kFirstRecordSection = 2;

// Collects, without repeats, the sections the cards' pictures and attachments refer to.
class FileSectionCollector : public DDCardRecLister {
public:
    uint32_t listCard(uint32_t, DDCardRec& card) override
    {
        // Id 0 means the slot has no file and is skipped. Two cards that share a section leave a
        // single entry in the set.
        for (int slot : {DDCardRec::SLOT_PICTURE, DDCardRec::SLOT_ATTACHMENT})
            if (const uint16_t section = card.GetEmbeddedFileId(slot))
                sections.insert(section);
        return RESULT_OK;
    }
    std::set<uint32_t> sections;
};

} // namespace

uint32_t FileSxnData10::readHeader(uint32_t section, uint32_t& length, uint8_t digest[16])
{
    SectionStream stream(m_file);
    if (uint32_t code = stream.open(section))
        return code;
    uint8_t head[DDCardRec::EMBEDDED_HEAD];
    uint32_t done = 0;
    if (uint32_t code = stream.read(head, sizeof head, done))
        return code;
    // A section that ends inside the head is a read failure, so length and digest are set only
    // from a complete head.
    if (done != sizeof head)
        return DBA_FILE_READ;
    // The length is bytes 0 to 3, low byte first, and the digest bytes 4 to 19: a head beginning
    // 10 00 00 00 (hex) gives length 16.
    length = getLE32(head);
    std::memcpy(digest, head + 4, 16);
    return RESULT_OK;
}

uint32_t FileSxnData10::readFile(uint32_t section, ByteBuffer& data)
{
    return readSectionContent(m_file, section, data);
}

uint32_t FileSxnData10::storeFile(const uint8_t* bytes, uint32_t length, uint32_t& section)
{
    SectionStream stream(m_file);
    uint32_t created = 0;
    if (uint32_t code = stream.create(created))
        return code;
    if (uint32_t code = stream.write(bytes, length)) {
        // No half-written file stays behind to be found by its head. Best effort: the write's
        // failure is what is reported, and the transaction it ends rolls back anyway.
        (void)m_file.deleteSection(created);
        return code;
    }
    // Set last, so a failed create or write leaves the caller's number as it was.
    section = created;
    return RESULT_OK;
}

// The answer says only that no known record owns the section, not that it is in use or even
// exists; the directory walks below therefore pair it with isInUse. A settings field of 0 excludes
// nothing further, since sections below 2 are already out.
bool FileSxnData10::isEmbeddedFileSection(uint32_t section, const SettingsRecord& settings)
{
    return section >= kFirstRecordSection && section != settings.get16(SettingsRecord::CATEGORY_SECTION) &&
           section != settings.get16(SettingsRecord::CARD_SECTION) &&
           section != settings.get16(SettingsRecord::SECOND_CARD_SECTION) &&
           section != settings.get32(SettingsRecord::SETTINGS_SECTION) &&
           section != settings.get16(SettingsRecord::KEY_RECORD_SECTION);
}

bool FileSxnData10::isEmbeddedFileSection(uint32_t section)
{
    SettingsRecord settings;
    // Without the settings a record's own section could not be told from a file, so the answer is
    // no and deleteFileSection refuses to delete.
    if (settings.read(m_file))
        return false;
    return isEmbeddedFileSection(section, settings);
}

uint32_t FileSxnData10::deleteFileSection(uint32_t section)
{
    if (!isEmbeddedFileSection(section))
        return DBA_SECTION_NUMBER;
    return m_file.deleteSection(section);
}

uint32_t FileSxnData10::sectionCount(uint32_t& count)
{
    count = 0;
    uint8_t entry[ENTRY_SIZE];
    if (uint32_t code = m_file.getSectionEntry(SECTION_DIRECTORY, entry))
        return code;
    // The result counts entry slots, free ones included: 2 directory blocks with room for 64
    // entries each give 128, so section numbers run from 0 to 127. A stored entry size of 0 falls
    // back to ENTRY_SIZE, which also avoids a division by zero.
    const uint32_t entrySize = getLE16(entry + ENTRY_INFO);
    count = getLE16(entry + ENTRY_BLOCK_COUNT) * (BLOCK_SIZE / (entrySize ? entrySize : ENTRY_SIZE));
    return RESULT_OK;
}

bool FileSxnData10::isInUse(uint32_t section)
{
    uint8_t entry[ENTRY_SIZE];
    // An entry that cannot be read counts as not in use, so the clean-up leaves that section alone
    // and the search passes over it.
    return m_file.getSectionEntry(section, entry) == RESULT_OK && entry[ENTRY_TYPE] != TYPE_FREE;
}

uint32_t FileSxnData10::findFileSection(uint32_t length, const uint8_t digest[16], uint32_t& section)
{
    section = kNoSection;
    uint32_t count = 0;
    if (uint32_t code = sectionCount(count))
        return code;
    if (count <= kFirstRecordSection)
        return DBW_ERR_SXN_NOT_FOUND;
    // Read once for the whole walk; the one-argument check would read the record again for each
    // candidate.
    SettingsRecord settings;
    if (uint32_t code = settings.read(m_file))
        return code;
    for (uint32_t candidate = kFirstRecordSection; candidate < count; ++candidate) {
        if (!isEmbeddedFileSection(candidate, settings) || !isInUse(candidate))
            continue;
        SectionStream stream(m_file);
        if (uint32_t code = stream.open(candidate))
            return code;
        // A section too short for a head holds no file to share.
        if (stream.length() < int64_t(DDCardRec::EMBEDDED_HEAD))
            continue;
        uint32_t storedLength = 0;
        uint8_t storedDigest[16];
        // readHeader opens the section through a stream of its own. The length test above matters
        // here: without it a short section would end the whole search with DBA_FILE_READ.
        if (uint32_t code = readHeader(candidate, storedLength, storedDigest))
            return code;
        if (storedLength == length && std::memcmp(storedDigest, digest, 16) == 0) {
            section = candidate;
            return RESULT_OK;
        }
    }
    return DBW_ERR_SXN_NOT_FOUND;
}

uint32_t FileSxnData10::RemoveUnusedFileSections(bool& anyRemoved)
{
    anyRemoved = false;
    // A partial list would name sections still in use as unused: nothing is deleted without
    // the whole list.
    FileSectionCollector used;
    if (uint32_t code = m_database.forEachCard(used, false))
        return code;
    SettingsRecord settings;
    if (uint32_t code = settings.read(m_file))
        return code;
    uint32_t count = 0;
    if (uint32_t code = sectionCount(count))
        return code;
    for (uint32_t section = kFirstRecordSection; section < count; ++section) {
        if (!isEmbeddedFileSection(section, settings) || !isInUse(section) || used.sections.count(section))
            continue;
        // A failure stops the walk after earlier sections may already be gone, so anyRemoved can
        // be true together with an error code.
        if (uint32_t code = m_file.deleteSection(section))
            return code;
        anyRemoved = true;
    }
    return RESULT_OK;
}

} // namespace DBWallet
