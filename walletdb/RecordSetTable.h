#pragma once
#include "walletdb/RecordSetBuffer.h"

#include <cstdint>

namespace DBWallet {

class DBAccess;

// A record set kept in a section of the block file: loaded whole on first use, its words stored
// complemented in 256-word blocks, and saved by writing the blocks that hold changed words.
// The directory entry records the words used in the last block (1 to 256) in its second
// information word.
class RecordSetTable : public RecordSetBuffer {
public:
    // The section type of record-set sections.
    static constexpr uint8_t SECTION_TYPE = 3;

    RecordSetTable(DBAccess& file, uint32_t section) : m_file(file), m_section(uint16_t(section)) {}

    // Forgets the records and takes the section; they are read from it at the next load.
    void attachSection(uint32_t section);
    [[nodiscard]] uint32_t section() const { return m_section; }

    // Loads first.
    [[nodiscard]] uint32_t append(const uint16_t* record) override;
    [[nodiscard]] uint32_t forEach(DataRecordLister& lister) override;
    [[nodiscard]] uint32_t count(uint32_t& records) override;

    // Replaces the records by the other buffer's (which becomes empty) and marks them loaded.
    void replaceRecords(RecordSetBuffer& other);
    // Takes a raw word array and marks it loaded.
    void adoptRecords(std::unique_ptr<uint16_t[]> words, int32_t used, uint32_t capacity);

    [[nodiscard]] virtual uint32_t load();
    virtual void reset();
    [[nodiscard]] virtual uint32_t save();

    bool isLoaded() const { return m_loaded; }
    bool isReadOnly() const { return m_readOnly; }
    void setReadOnly(bool readOnly) { m_readOnly = readOnly; }

protected:
    // Turns the words just read into records; the plain table complements them.
    [[nodiscard]] virtual uint32_t decodeAfterLoad();
    // Turns words into their stored form; the plain table complements them.
    virtual void encodeBlock(const uint16_t* words, uint16_t* stored, uint32_t count);
    // The save itself, for tables that add to it.
    [[nodiscard]] uint32_t saveWords();

    DBAccess& blockFile() const { return m_file; }
    bool needsSave() const { return m_loaded && changedEnd() > firstChanged(); }
    static void complement(uint16_t* words, uint32_t count);

private:
    DBAccess& m_file;
    uint16_t m_section;
    bool m_readOnly = false;
    bool m_loaded = false;
};

} // namespace DBWallet
