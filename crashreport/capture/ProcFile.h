#pragma once

#include <cstddef>
#include <cstdint>

namespace nightjar {

// Small helpers for reading the kernel's text files at crash time: no allocation, no locale.

// Reads at most size - 1 bytes of a file and terminates them; the count read, -1 on failure.
long readSmallFile(const char* path, char* buffer, size_t size);

// Writes value in decimal at out (no terminator) if it fits before end; the position after it,
// or nullptr when it does not fit.
char* writeDecimal(char* out, const char* end, uint64_t value);

// Copies a NUL-terminated text to out if it fits before end; the position after it or nullptr.
char* writeText(char* out, const char* end, const char* text);

// Parses the decimal number at text (after spaces and tabs); false when there is none.
bool parseDecimal(const char* text, uint64_t* value);

} // namespace nightjar
