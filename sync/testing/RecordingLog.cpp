/*
 * Formats each message as it arrives, appends it to lines, and raises the error or warning flag
 * for those two kinds.
 */
#include "sync/testing/RecordingLog.h"

#include "sync/log/SyncTexts.h"

#include <algorithm>
#include <cwchar>

namespace synctesting {

void RecordingLog::logV(int kind, int indent, const wchar_t* format, va_list arguments)
{
    const unsigned long length = format ? static_cast<unsigned long>(std::wcslen(format)) : 0;
    // The size passed is twice the format's length, but at least kFormattedPartSize; a null format
    // counts as length 0.
    lines.push_back(
        {kind, indent, Sync::formatTextV(format, arguments, std::max(2 * length, Sync::kFormattedPartSize))});
    if (kind == Sync::kLogError)
        m_errorLogged = true;
    if (kind == Sync::kLogWarning)
        m_warningLogged = true;
}

size_t RecordingLog::count(const std::wstring& fragment) const
{
    return static_cast<size_t>(std::count_if(
        lines.begin(), lines.end(), [&](const Line& line) { return line.text.find(fragment) != std::wstring::npos; }));
}

} // namespace synctesting
