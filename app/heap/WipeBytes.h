// Zeroes a range of freed memory. Large ranges are wiped page by page as they stand, from the page
// map: a page in memory is written, a page in swap is handed back to the system (which gives a
// zeroed page if it is used again), a page never touched is left as it is, zero. A large block
// whose pages the program never touched is thus not brought into memory to be zeroed, and pages in
// use stay in use, as they do in glibc's heap. Pages alike side by side are handled as one run.
#pragma once

#include <cstddef>

namespace heap {

void wipeBytes(void* start, size_t length);

} // namespace heap
