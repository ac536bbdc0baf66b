#pragma once
#include "sync/views/WorkingCopyView.h"

#include <string>

namespace synctesting {

// A remote kind for tests: the "remote place" is a folder, and prepare, fetch and store copy from
// and to it, counting their calls.
class FolderCopyWalletView : public Sync::WorkingCopyView {
public:
    FolderCopyWalletView(const std::wstring& remoteFolder, const std::wstring& walletName);

    void prepare() override;
    void fetch(bool mustExist) override;
    void store() override;

    std::wstring remotePath() const { return m_remoteFolder + L"/" + m_walletName; }
    void setConvertAfterFetch(bool convert) { m_convertAfterFetch = convert; }

    int prepareCount = 0;
    int fetchCount = 0;
    int storeCount = 0;
    bool lastMustExist = false;

private:
    std::wstring m_remoteFolder;
    std::wstring m_walletName;
};

} // namespace synctesting
