#pragma once

#include "crashreport/capture/LoadedImage.h"

namespace nightjar {

struct SymbolInfo {
    const LoadedImage* image;
    uintptr_t symbolAddress;
    const char* symbolName; // in the image's string table, as ELF spells it
};

// The image and the function holding an address, from the image's dynamic symbol table. An
// address inside an image but in no function gives the image alone; false when no image holds
// it. Safe in a signal handler.
bool lookupSymbol(uintptr_t address, SymbolInfo* info);

} // namespace nightjar
