#pragma once
#include "rest/Value.h"

#include <string>

namespace cpprestlib {

// Microsoft Graph's error text of a reply record: empty when "error" is null; else the error's
// "message", then "(code)" when it has a "code".
std::wstring graphErrorText(const Value& record);

} // namespace cpprestlib
