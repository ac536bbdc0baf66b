#pragma once
#include <vector>

namespace DBWallet {

// A wide password kept while a wallet is open; its characters are wiped when it is replaced or
// freed, and growing never leaves a copy behind.
class KeptPassword {
public:
    KeptPassword() { m_chars.push_back(L'\0'); }
    KeptPassword(const KeptPassword& other) : KeptPassword() { assign(other.c_str()); }
    KeptPassword& operator=(const KeptPassword& other);
    ~KeptPassword() { wipe(); }

    // A null password is kept as the empty one.
    void assign(const wchar_t* password);
    void clear() { assign(L""); }
    const wchar_t* c_str() const { return m_chars.data(); }

private:
    void wipe();

    std::vector<wchar_t> m_chars;
};

} // namespace DBWallet
