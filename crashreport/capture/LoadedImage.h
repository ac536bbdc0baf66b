#pragma once

#include <atomic>
#include <cstdint>

namespace nightjar {

// One loaded object (the program, a shared library, the vDSO). Records are complete before they
// are linked and never freed, so they are read without a lock, also at crash time.
struct LoadedImage {
    uintptr_t header;     // the ELF header in memory: the load bias plus the lowest PT_LOAD address
    uint64_t textAddress; // the executable PT_LOAD's link-time address and size
    uint64_t textSize;
    const uint8_t* uuid; // the first 16 bytes of the GNU build-id, or nullptr
    const char* path;
    uint64_t slide; // the load bias
    std::atomic<bool> unloaded;
    std::atomic<bool> usedInBacktrace;
    std::atomic<bool> writtenInReport;
    std::atomic<LoadedImage*> next;

    // The dynamic symbol table in memory, for symbol lookup.
    uintptr_t symbolTable;
    uintptr_t stringTable;
    uint64_t stringTableSize;
    uint32_t symbolCount;
    uint8_t uuidBytes[16];
};

// Fills an image record from the object's program headers in memory (every read a safe read);
// the path and the links are left to the caller. False when there is no loadable segment.
bool describeImage(uintptr_t bias, uintptr_t programHeaders, int programHeaderCount, LoadedImage* image);

// True when the address lies at or above the header and below the end of the text segment.
bool imageContains(const LoadedImage& image, uintptr_t address);

} // namespace nightjar
