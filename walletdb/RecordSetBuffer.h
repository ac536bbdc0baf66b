#pragma once
#include <cstdint>
#include <memory>

namespace DBWallet {

class DataRecordLister;

// Records of 16-bit words (word 0 of each is its length in words, itself included) laid one
// after another in one array that grows in whole 512-byte blocks. It remembers the span of words
// changed since its owner last saved, so that a save writes only the blocks that hold them.
class RecordSetBuffer {
public:
    static constexpr uint32_t kWordsPerBlock = 256;

    class Iterator {
    public:
        static Iterator begin(const RecordSetBuffer& buffer);
        static Iterator end(const RecordSetBuffer& buffer);

        void next();
        bool differs(const Iterator& other) const;
        // The current record's words, or null at the end.
        const uint16_t* record() const;

        int32_t position() const { return m_position; }
        [[nodiscard]] uint32_t length() const { return m_length; }
        // 0, or 50 after a broken length word.
        [[nodiscard]] uint32_t error() const { return m_error; }

    private:
        friend class RecordSetBuffer;
        explicit Iterator(const RecordSetBuffer& buffer) : m_buffer(&buffer) {}
        // Takes the length of the record at the position, or records a broken length.
        void readLength();

        const RecordSetBuffer* m_buffer;
        int32_t m_position = -1;
        uint32_t m_length = 0;
        uint32_t m_error = 0;
    };

    RecordSetBuffer() = default;
    RecordSetBuffer(const RecordSetBuffer&) = delete;
    RecordSetBuffer& operator=(const RecordSetBuffer&) = delete;
    virtual ~RecordSetBuffer() = default;

    // Adds a copy of the record (its length word included) at the end.
    [[nodiscard]] virtual uint32_t append(const uint16_t* record);
    // Erases the record whose words begin at the given record's words.
    [[nodiscard]] virtual uint32_t erase(const uint16_t* record);
    [[nodiscard]] virtual uint32_t eraseAt(const uint16_t* record);
    [[nodiscard]] virtual uint32_t eraseAtIndex(int32_t index);
    // Puts a copy of the record in place of the record at the word index; the records after it
    // move only when the length differs.
    [[nodiscard]] virtual uint32_t replaceAtIndex(int32_t index, const uint16_t* record);
    [[nodiscard]] virtual uint32_t forEach(DataRecordLister& lister);
    // The number of records; on a broken length word, 50 with the records counted before it.
    [[nodiscard]] virtual uint32_t count(uint32_t& records);
    // Appends each length-prefixed record of the array.
    [[nodiscard]] virtual uint32_t appendWords(const uint16_t* words, uint32_t wordCount);
    // Replaces the records by a copy of the array's, made in one allocation; a broken length
    // word answers 50 and leaves the buffer as it was.
    [[nodiscard]] uint32_t copyWords(const uint16_t* words, uint32_t wordCount);
    // Takes the other buffer's words, leaving it empty; answers the first changed word taken.
    virtual int32_t takeOver(RecordSetBuffer& other);
    // Takes ownership of the given array; the first changed word becomes 0.
    virtual void adopt(std::unique_ptr<uint16_t[]> words, int32_t used, uint32_t capacity);
    // Erases the iterator's record and leaves the iterator where the next record now stands.
    [[nodiscard]] virtual uint32_t eraseAt(Iterator& iterator);

    [[nodiscard]] uint32_t capacity() const { return m_capacity; }
    int32_t used() const { return m_used; }
    const uint16_t* words() const { return m_words.get(); }
    int32_t firstChanged() const { return m_firstChanged; }
    // One past the last changed word (at least the used words once the tail moved).
    int32_t changedEnd() const { return m_changedEnd; }

protected:
    uint16_t* mutableWords() { return m_words.get(); }
    void setFirstChanged(int32_t word) { m_firstChanged = word; }
    // Nothing changed since a save.
    void markSaved()
    {
        m_firstChanged = m_used;
        m_changedEnd = 0;
    }
    // Every word must be written again.
    void markAllChanged()
    {
        m_firstChanged = 0;
        m_changedEnd = kWholeTail;
    }
    // Empties the buffer and frees its array.
    void clearBuffer();

private:
    // The length of the record at the word index, or 0 when it is broken (0 or past the used words).
    [[nodiscard]] uint32_t recordLengthAt(int32_t index) const;
    // Room for the given number of words (whole blocks, at least doubling); the old array is
    // handed back so that a record inside it stays readable until copied.
    [[nodiscard]] uint32_t reserve(uint32_t needed, std::unique_ptr<uint16_t[]>& previous);
    // Words from the index to the end of the table changed.
    void markTailChanged(int32_t index);

    static constexpr int32_t kWholeTail = INT32_MAX;

    uint32_t m_capacity = 0;
    int32_t m_used = 0;
    std::unique_ptr<uint16_t[]> m_words;
    int32_t m_firstChanged = 0;
    int32_t m_changedEnd = kWholeTail;
};

} // namespace DBWallet
