/*
 * Resolves an address to the loaded image holding it and, where possible, to the function around
 * it. The image's symbol table is scanned from start to end in chunks copied by safeRead, keeping
 * the best match so far. A true result promises only the image: the symbol fields stay at their
 * defaults when no function matches.
 */
#include "crashreport/capture/SymbolLookup.h"

#include "crashreport/capture/ImageCache.h"
#include "crashreport/capture/SafeMemory.h"

#include <elf.h>
#include <link.h>

namespace nightjar {

namespace {

// One safe read serves 64 symbols; at 24 bytes per 64-bit entry the chunk takes 1,536 bytes of
// stack.
constexpr uint32_t kSymbolsPerRead = 64;

bool isFunction(const ElfW(Sym) & symbol)
{
    const int type = ELF64_ST_TYPE(symbol.st_info);
    return (type == STT_FUNC || type == STT_GNU_IFUNC) && symbol.st_shndx != SHN_UNDEF && symbol.st_value != 0;
}

bool holds(const ElfW(Sym) & symbol, uint64_t offset)
{
    // A symbol of size 0 matches its exact address only. Otherwise the range is half-open: value
    // 0x1000 with size 0x20 holds 0x1000 to 0x101f. Subtracting avoids an overflow in st_value +
    // st_size.
    return symbol.st_size == 0 ? offset == symbol.st_value
                               : offset >= symbol.st_value && offset - symbol.st_value < symbol.st_size;
}

bool isGlobal(const ElfW(Sym) & symbol)
{
    const int binding = ELF64_ST_BIND(symbol.st_info);
    return binding == STB_GLOBAL || binding == STB_WEAK;
}

// The nearest function at or below the offset; at one address a global or weak symbol wins.
bool betterMatch(const ElfW(Sym) & candidate, const ElfW(Sym) * best)
{
    if (!best)
        return true;
    if (candidate.st_value != best->st_value)
        return candidate.st_value > best->st_value;
    return isGlobal(candidate) && !isGlobal(*best);
}

} // namespace

bool lookupSymbol(uintptr_t address, SymbolInfo* info)
{
    *info = SymbolInfo{};
    const LoadedImage* image = imageContainingAddress(address);
    if (!image)
        return false;
    info->image = image;
    if (!image->symbolTable || !image->stringTable)
        return true;

    // Symbol values do not include the slide, so it comes off here and is added back for
    // symbolAddress.
    const uint64_t offset = address - image->slide;
    ElfW(Sym) chunk[kSymbolsPerRead];
    ElfW(Sym) best{};
    bool found = false;
    for (uint32_t first = 0; first < image->symbolCount; first += kSymbolsPerRead) {
        const uint32_t count =
            image->symbolCount - first < kSymbolsPerRead ? image->symbolCount - first : kSymbolsPerRead;
        if (!safeRead(reinterpret_cast<const void*>(image->symbolTable + first * sizeof(ElfW(Sym))), chunk,
                      count * sizeof(ElfW(Sym)))) {
            // An unreadable chunk ends the scan, but a match from an earlier chunk is still
            // reported.
            break;
        }
        for (uint32_t i = 0; i < count; ++i) {
            const ElfW(Sym)& symbol = chunk[i];
            if (!isFunction(symbol) || !holds(symbol, offset) || symbol.st_name == 0 ||
                symbol.st_name >= image->stringTableSize || !betterMatch(symbol, found ? &best : nullptr)) {
                continue;
            }
            char firstByte = 0;
            const auto* name = reinterpret_cast<const char*>(image->stringTable + symbol.st_name);
            // Checked before best is replaced, so that a symbol with an unreadable or empty name
            // cannot displace a usable one.
            if (!safeRead(name, &firstByte, 1) || firstByte == '\0')
                continue;
            best = symbol;
            found = true;
        }
    }
    if (found) {
        info->symbolAddress = uintptr_t(best.st_value + image->slide);
        info->symbolName = reinterpret_cast<const char*>(image->stringTable + best.st_name);
    }
    return true;
}

} // namespace nightjar
