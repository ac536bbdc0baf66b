#pragma once
#include <deque>
#include <string>
#include <unordered_set>

namespace Sync {

// HTML-escaped copies of the user's texts for the sync log, kept as long as the pool. There is no
// cap: every name of a run is escaped, however many there are.
class HtmlEscapePool {
public:
    // The text with "&", "<" and ">" escaped. A text without them, or one this pool made, comes
    // back as it is, so an escaped text is never escaped twice.
    const wchar_t* escape(const wchar_t* text);

private:
    std::deque<std::wstring> m_strings;
    std::unordered_set<const wchar_t*> m_made;
};

} // namespace Sync
