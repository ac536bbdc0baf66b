#pragma once
#include "rest/SecretText.h"
#include "synclocations/clouddrive/CloudDriveServices.h"
#include "synclocations/clouddrive/CloudWalletView.h"

#include <cstdint>
#include <string>

namespace Sync {

// One wallet kept on a cloud-drive account: the cloud wallet "<wallet name>.cwlt" in the account's
// application folder, reached through the account's cache with blocking calls on the sync thread.
// The download happens once and records the cloud file's version; the upload is conditional on
// that version, so another computer's newer upload is never overwritten. The drive's source
// instantiates it (CloudDriveWalletViewMembers.h).
template <class Service>
class CloudDriveWalletView : public CloudWalletView {
public:
    CloudDriveWalletView(const wchar_t* locationName, const std::wstring& accountId, const std::wstring& refreshToken,
                         const std::wstring& localWalletPath, Log* syncLog);

    const std::wstring& accountId() const { return m_accountId; }
    bool isCloudDrive() override { return true; }
    // 0 usable, 2 the account's authorization was revoked, anything else unreachable.
    uint32_t accessTest();

    void prepare() override;
    void fetch(bool mustExist) override;
    void store() override;

private:
    const cpplib::TCRefPtr<typename Service::Cache>& cache();
    void download();

    std::wstring m_accountId;
    cpprestlib::SecretText m_refreshToken;
    cpplib::TCRefPtr<typename Service::Cache> m_cache;
    std::wstring m_cloudVersion;
    bool m_downloaded = false;
};

} // namespace Sync
