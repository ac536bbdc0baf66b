#pragma once
#include "rest/Value.h"

#include <string>

namespace cpprestlib {

// The Drive API's error text of a reply record: empty when "error" is null; else each entry of
// "error"."errors" as "message(reason)", one per line, or, without "errors", getString of the
// error member itself.
std::wstring driveErrorText(const Value& record);

} // namespace cpprestlib
