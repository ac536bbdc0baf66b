#pragma once
#include <string>

namespace cpprestlib {

// UTF-8 at the edges of HTTP text; both answer an empty text when the input cannot be converted.
std::string wideToUtf8Text(const std::wstring& text);
std::wstring utf8TextToWide(const std::string& bytes);

} // namespace cpprestlib
