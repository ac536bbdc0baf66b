#pragma once
#include "sync/contents/AttachedFileManager.h"
#include "sync/views/WalletView.h"

namespace Sync {

// Reads a view through a file manager of its own while it lives: the pair's takes each file from
// the first wallet it meets it in, which must be one of the sides as the merge reads them.
class OwnAttachedFiles {
public:
    explicit OwnAttachedFiles(WalletView& view) : m_view(view), m_handedBack(view.attachedFiles())
    {
        view.setAttachedFiles(&m_own);
    }
    ~OwnAttachedFiles() { m_view.setAttachedFiles(m_handedBack); }
    OwnAttachedFiles(const OwnAttachedFiles&) = delete;
    OwnAttachedFiles& operator=(const OwnAttachedFiles&) = delete;

private:
    WalletView& m_view;
    AttachedFileManager* m_handedBack;
    AttachedFileManager m_own;
};

} // namespace Sync
