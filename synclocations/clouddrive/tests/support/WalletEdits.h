#pragma once
#include "sync/testing/TestWallet.h"

#include <cstdint>
#include <string>

namespace clouddrivetesting {

// An existing wallet file opened with its password for a test's edits.
class OpenWallet {
public:
    OpenWallet(const std::wstring& path, const wchar_t* password);

    uint32_t editNotes(uint64_t id, const wchar_t* notes);
    uint32_t deleteCard(uint64_t id);

    synctesting::TestWallet wallet;
};

} // namespace clouddrivetesting
