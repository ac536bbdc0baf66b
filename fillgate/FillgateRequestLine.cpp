/*
 * Trims a raw request line to the part that the server answers from.
 */
#include "fillgate/FillgateRequestLine.h"

std::string fillgateRequestText(std::string_view requestLine)
{
    const std::string_view kept = requestLine.substr(0, kRequestLineMaxBytes);
    // The explicit length 2 keeps the NUL in the search set; without a match, npos keeps the whole
    // text.
    return std::string(kept.substr(0, kept.find_first_of(std::string_view("\r\0", 2))));
}
