/*
 * Reads a named member of a service's record as text.
 */
#include "synclocations/cloudcache/CloudCacheRequest.h"

namespace Sync {

std::wstring recordText(const cpprestlib::Value& record, const wchar_t* name)
{
    return record.getMember(name)->getString();
}

} // namespace Sync
