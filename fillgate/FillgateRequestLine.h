#pragma once
#include <chrono>
#include <cstddef>

// The request line of one Fillgate connection, read one byte at a time, each byte waited for
// up to `wait`. The buffer gets at most 511 bytes and a NUL; a longer line is cut there and the
// rest of it read and dropped. Carriage returns are stored as NUL. Returns the count of bytes
// received before the line feed (0 for a bare line feed), or -1 when the wait runs out, the
// peer closes, or receiving fails.
constexpr size_t kRequestLineBufferSize = 512;
long readRequestLine(int socket, char (&buffer)[kRequestLineBufferSize], std::chrono::milliseconds wait);
