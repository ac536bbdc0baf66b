/*
 * Keeps the candidate passwords distinct by comparing a new one with each entry held.
 */
#include "sync/passwords/PasswordList.h"

#include <cwchar>

namespace Sync {

void PasswordList::addUniquePassword(const wchar_t* text)
{
    // Null is taken as empty text, so the two share one entry.
    const wchar_t* candidate = text ? text : L"";
    for (const DBWallet::KeptPassword& entry : m_entries)
        if (std::wcscmp(entry.c_str(), candidate) == 0)
            return;
    m_entries.emplace_front().assign(candidate);
}

void PasswordList::addUniquePassword(const std::wstring& text)
{
    if (!text.empty())
        addUniquePassword(text.c_str());
}

} // namespace Sync
