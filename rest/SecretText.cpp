#include "rest/SecretText.h"

#include "base/SecureWipe.h"

namespace cpprestlib {

SecretText& SecretText::operator=(const SecretText& other)
{
    if (this != &other)
        *this = std::wstring(other.m_text);
    return *this;
}

SecretText& SecretText::operator=(std::wstring text)
{
    wipe();
    m_text = std::move(text);
    return *this;
}

void SecretText::wipe()
{
    // The whole buffer: a shorter text may have been stored over a longer one.
    cpplib::secureWipe(m_text.data(), m_text.capacity() * sizeof(wchar_t));
    m_text.clear();
}

} // namespace cpprestlib
