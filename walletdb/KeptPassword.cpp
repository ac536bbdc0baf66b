/*
 * Replaces the kept characters by a fresh, exactly sized array.
 */
#include "walletdb/KeptPassword.h"

#include "base/SecureWipe.h"

#include <cwchar>

namespace DBWallet {

KeptPassword& KeptPassword::operator=(const KeptPassword& other)
{
    if (this != &other)
        assign(other.c_str());
    return *this;
}

void KeptPassword::assign(const wchar_t* password)
{
    const size_t length = password ? std::wcslen(password) : 0;
    std::vector<wchar_t> chars(length + 1, L'\0');
    for (size_t i = 0; i < length; ++i)
        chars[i] = password[i];
    // The swap hands the old array to the local vector, which frees it on return, so the wipe must
    // come first.
    wipe();
    m_chars.swap(chars);
}

void KeptPassword::wipe() { cpplib::secureWipe(m_chars.data(), m_chars.size() * sizeof(wchar_t)); }

} // namespace DBWallet
