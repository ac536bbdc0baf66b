#pragma once
#include "sync/views/WalletFileView.h"

namespace Sync {

// The local wallet file itself.
class LocalWalletView : public WalletFileView {
public:
    LocalWalletView(const wchar_t* path, const wchar_t* locationPath);
};

// A wallet file in a plain folder location; converted to the current format version before it is
// first opened for a two-way merge or as the last-sync copy.
class FolderWalletView : public WalletFileView {
public:
    FolderWalletView(const wchar_t* path, const wchar_t* locationPath);
    void open(uint32_t mode) override;

private:
    bool m_convertPending = true;
};

} // namespace Sync
