#pragma once
#include "rest/Value.h"

#include <string>

namespace cpprestlib {

// The value as JSON without any added white space, with every number exact: reals in their
// shortest form that reads back as the same double (non-finite ones as null), integers and
// unsigned integers in full.
std::wstring writeCompactJSON(const Value& value);

} // namespace cpprestlib
