/*
 * Stores escaped copies in a deque, whose emplace_back moves no earlier string, so pointers handed
 * out before stay valid.
 */
#include "sync/log/HtmlEscapePool.h"

#include <cwchar>

namespace Sync {

const wchar_t* HtmlEscapePool::escape(const wchar_t* text)
{
    // m_made compares addresses, not characters: an escaped text copied elsewhere would be escaped
    // again.
    if (!text || !std::wcspbrk(text, L"<>&") || m_made.count(text))
        return text;
    std::wstring escaped;
    for (const wchar_t* c = text; *c; ++c) {
        switch (*c) {
        case L'&': escaped += L"&amp;"; break;
        case L'<': escaped += L"&lt;"; break;
        case L'>': escaped += L"&gt;"; break;
        default: escaped += *c;
        }
    }
    const wchar_t* made = m_strings.emplace_back(std::move(escaped)).c_str();
    m_made.insert(made);
    return made;
}

} // namespace Sync
