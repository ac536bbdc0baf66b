#pragma once

#include <cstddef>
#include <cstdint>

namespace nightjar {

// The system facts the reports name by their macOS query names, each from its Linux source:
// "hw.machine" (uname's machine), "hw.model" (the DMI product name), "kern.osversion" (uname's
// release) as texts; "hw.cputype" and "hw.cpusubtype" as 4-byte integers in the numbering the
// processor-name table uses.

// Copies the value into buffer (texts NUL-terminated) and returns its size; with no buffer
// returns the size needed. 0 for an unknown name or a failure, also when the buffer is too small.
size_t sysctlBytesForName(const char* name, void* buffer, size_t size);

// A 4-byte integer value by name; 0 on failure.
int32_t sysctlIntForName(const char* name);

// The hardware address of the named interface; for a name Linux does not have (such as "en0")
// the first interface in name order, other than loopback, with a non-zero address. False, and
// six zero bytes, when there is none.
bool getMacAddressOfInterface(const char* name, uint8_t address[6]);

} // namespace nightjar
