#pragma once
#include <cstddef>
#include <string>
#include <string_view>

// The request line of a Fillgate request as the protocol reads it: at most its first 511 bytes,
// ending at its first carriage return or NUL byte.
constexpr size_t kRequestLineMaxBytes = 511;
std::string fillgateRequestText(std::string_view requestLine);
