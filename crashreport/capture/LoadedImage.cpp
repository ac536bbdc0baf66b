#include "crashreport/capture/LoadedImage.h"

#include "crashreport/capture/SafeMemory.h"

#include <cstring>
#include <elf.h>
#include <link.h>

namespace nightjar {

namespace {

constexpr int kMaximumDynamicEntries = 1024;

struct DynamicTables {
    uintptr_t symbols = 0;
    uintptr_t strings = 0;
    uint64_t stringsSize = 0;
    uintptr_t hash = 0;
    uintptr_t gnuHash = 0;
};

template <typename T>
bool readAt(uintptr_t address, T* value)
{
    return safeRead(reinterpret_cast<const void*>(address), value, sizeof *value);
}

// Reads the elements of an array in memory a kilobyte per safe read: a large library's hash table
// took thousands of reads an element each, two system calls apiece, at every program start. Where
// a chunk runs into unreadable memory its elements are read one by one, so exactly the readable
// elements are read, as before. No allocation: also used at crash time.
template <typename T>
class ChunkedReader {
public:
    explicit ChunkedReader(uintptr_t array) : m_array(array) {}

    bool read(size_t index, T* value)
    {
        if (!m_loaded || index < m_first || index - m_first >= kChunk) {
            m_first = index;
            m_loaded = true;
            m_whole = safeRead(reinterpret_cast<const void*>(m_array + index * sizeof(T)), m_chunk, sizeof m_chunk);
        }
        if (!m_whole)
            return readAt(m_array + index * sizeof(T), value);
        *value = m_chunk[index - m_first];
        return true;
    }

private:
    static constexpr size_t kChunk = 1024 / sizeof(T) > 0 ? 1024 / sizeof(T) : 1;
    uintptr_t m_array;
    size_t m_first = 0;
    bool m_loaded = false;
    bool m_whole = false;
    T m_chunk[kChunk];
};

// The loader relocates most dynamic entries in place, but not those of read-only dynamic
// sections such as the vDSO's: an address below the bias is still an offset.
uintptr_t dynamicAddress(uintptr_t value, uintptr_t bias) { return value < bias ? value + bias : value; }

void readBuildId(uintptr_t notes, uint64_t size, uint64_t alignment, LoadedImage* image)
{
    const uint64_t align = alignment == 8 ? 8 : 4;
    auto padded = [align](uint64_t n) { return (n + align - 1) & ~(align - 1); };
    for (uint64_t offset = 0; offset + sizeof(ElfW(Nhdr)) <= size;) {
        ElfW(Nhdr) note;
        if (!readAt(notes + offset, &note))
            return;
        const uint64_t nameAt = offset + sizeof note;
        const uint64_t descAt = nameAt + padded(note.n_namesz);
        char name[4] = {};
        if (note.n_type == NT_GNU_BUILD_ID && note.n_namesz == 4 && readAt(notes + nameAt, &name) &&
            memcmp(name, "GNU", 4) == 0 && descAt + note.n_descsz <= size) {
            const uint64_t length = note.n_descsz < 16 ? note.n_descsz : 16;
            if (safeRead(reinterpret_cast<const void*>(notes + descAt), image->uuidBytes, length)) {
                image->uuid = image->uuidBytes;
            }
            return;
        }
        offset = descAt + padded(note.n_descsz);
    }
}

DynamicTables readDynamicTables(uintptr_t dynamic, uintptr_t bias)
{
    DynamicTables tables;
    ChunkedReader<ElfW(Dyn)> entries(dynamic);
    for (int i = 0; i < kMaximumDynamicEntries; ++i) {
        ElfW(Dyn) entry;
        if (!entries.read(size_t(i), &entry) || entry.d_tag == DT_NULL)
            break;
        switch (entry.d_tag) {
        case DT_SYMTAB: tables.symbols = dynamicAddress(entry.d_un.d_ptr, bias); break;
        case DT_STRTAB: tables.strings = dynamicAddress(entry.d_un.d_ptr, bias); break;
        case DT_STRSZ: tables.stringsSize = entry.d_un.d_val; break;
        case DT_HASH: tables.hash = dynamicAddress(entry.d_un.d_ptr, bias); break;
        case DT_GNU_HASH: tables.gnuHash = dynamicAddress(entry.d_un.d_ptr, bias); break;
        default: break;
        }
    }
    return tables;
}

// The number of symbols: the chain count of the classic hash table, or one past the highest
// symbol reached through the GNU hash table's buckets and chains.
uint32_t symbolCount(const DynamicTables& tables)
{
    if (tables.hash) {
        uint32_t header[2];
        return readAt(tables.hash, &header) ? header[1] : 0;
    }
    if (!tables.gnuHash)
        return 0;
    uint32_t header[4]; // buckets, first hashed symbol, bloom words, bloom shift
    if (!readAt(tables.gnuHash, &header))
        return 0;
    const uintptr_t buckets = tables.gnuHash + sizeof header + uintptr_t(header[2]) * sizeof(ElfW(Addr));
    ChunkedReader<uint32_t> bucketReader(buckets);
    uint32_t last = 0;
    for (uint32_t i = 0; i < header[0]; ++i) {
        uint32_t bucket;
        if (!bucketReader.read(i, &bucket))
            return 0;
        if (bucket > last)
            last = bucket;
    }
    if (last < header[1])
        return header[1];
    ChunkedReader<uint32_t> chains(buckets + uintptr_t(header[0]) * sizeof(uint32_t));
    for (;; ++last) {
        uint32_t hash;
        if (!chains.read(last - header[1], &hash))
            return 0;
        if (hash & 1)
            return last + 1;
    }
}

} // namespace

bool describeImage(uintptr_t bias, uintptr_t programHeaders, int programHeaderCount, LoadedImage* image)
{
    bool loadable = false;
    uint64_t lowest = 0;
    ChunkedReader<ElfW(Phdr)> segments(programHeaders);
    for (int i = 0; i < programHeaderCount; ++i) {
        ElfW(Phdr) segment;
        if (!segments.read(size_t(i), &segment))
            return false;
        switch (segment.p_type) {
        case PT_LOAD:
            if (!loadable || segment.p_vaddr < lowest)
                lowest = segment.p_vaddr;
            loadable = true;
            if ((segment.p_flags & PF_X) && image->textSize == 0) {
                image->textAddress = segment.p_vaddr;
                image->textSize = segment.p_memsz;
            }
            break;
        case PT_NOTE:
            if (!image->uuid)
                readBuildId(bias + segment.p_vaddr, segment.p_memsz, segment.p_align, image);
            break;
        case PT_DYNAMIC: {
            const DynamicTables tables = readDynamicTables(bias + segment.p_vaddr, bias);
            if (tables.symbols && tables.strings) {
                image->symbolTable = tables.symbols;
                image->stringTable = tables.strings;
                image->stringTableSize = tables.stringsSize;
                image->symbolCount = symbolCount(tables);
            }
            break;
        }
        default: break;
        }
    }
    if (!loadable)
        return false;
    image->header = bias + lowest;
    image->slide = bias;
    return true;
}

bool imageContains(const LoadedImage& image, uintptr_t address)
{
    return address >= image.header && address < image.slide + image.textAddress + image.textSize;
}

} // namespace nightjar
