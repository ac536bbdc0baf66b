#pragma once
#include "sync/SLDATDBWallet.h"

namespace Sync {

// The local wallet file itself.
class SLDATLocal : public SLDATDBWallet {
public:
    SLDATLocal(const wchar_t* path, const wchar_t* locationPath);
};

// A wallet file in a plain folder location; converted to the current format version before it is
// first opened for a two-way merge or as the last-sync copy.
class SLDATFolder : public SLDATDBWallet {
public:
    SLDATFolder(const wchar_t* path, const wchar_t* locationPath);
    void open(uint32_t mode) override;

private:
    bool m_convertPending = true;
};

} // namespace Sync
