/*
 * Holds one localized text, looked up by key on demand; a text given to assign takes precedence,
 * because text() asks the resource system only while nothing is held.
 */
#include "walletdb/ResourceString.h"

#include "base/PlatformFactory.h"

#include <cwchar>

namespace DBWallet {

const wchar_t* ResourceString::text()
{
    if (m_text || !m_key)
        return m_text.get();
    cpplib::PlatformFactory* platform = GetPlatform();
    cpplib::TCRefPtr<cpplib::ResourceSystem> resources = platform ? platform->getResourceSystem() : nullptr;
    if (!resources)
        return nullptr;
    const uint32_t length = resources->getStringLength(m_key);
    if (length == 0)
        return nullptr;
    auto text = std::make_unique<wchar_t[]>(length + 1);
    // A failed load leaves m_text null, so the next call tries again.
    if (!resources->loadString(m_key, text.get(), static_cast<int>(length + 1)))
        return nullptr;
    text[length] = 0;
    m_text = std::move(text);
    return m_text.get();
}

void ResourceString::assign(const wchar_t* text)
{
    if (!text) {
        // With the held text dropped, the next text() call loads by key again.
        m_text.reset();
        return;
    }
    const size_t length = std::wcslen(text);
    m_text = std::make_unique<wchar_t[]>(length + 1);
    std::wmemcpy(m_text.get(), text, length + 1);
}

} // namespace DBWallet
