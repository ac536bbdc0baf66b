#pragma once
#include "walletdb/KeptPassword.h"

#include <deque>
#include <string>

namespace Sync {

// The candidate passwords with which the two wallets of a pair are unlocked in turn, newest
// first, no two equal; the texts are wiped when the list goes.
class PasswordList {
public:
    // Puts a copy of the text at the front unless an equal one (same characters, same case) is
    // there; an empty text is added like any other.
    void addUniquePassword(const wchar_t* text);
    // The same, but an empty string adds nothing.
    void addUniquePassword(const std::wstring& text);

    size_t size() const { return m_entries.size(); }
    const wchar_t* at(size_t index) const { return m_entries[index].c_str(); }

private:
    std::deque<DBWallet::KeptPassword> m_entries;
};

} // namespace Sync
