#pragma once
#include "base/TCRefPtr.h"
#include "synclocations/cloudcache/CloudFileService.h"

#include <cstdint>
#include <string>
#include <vector>

namespace Sync {

// A cloud file service's requests as blocking calls, for the sync thread: each starts from this
// thread's loop, which turns until the request has completed, and answers its result code
// (GeneralFailure when it could not start). The out-values are written only on success, but for
// the downloaded version, which a failed download empties.
class BlockingCloudFiles {
public:
    explicit BlockingCloudFiles(cpplib::TCRefPtr<CloudFileService> service) : m_service(std::move(service)) {}

    uint32_t connect(const wchar_t* refreshToken);
    uint32_t walletList(std::vector<std::wstring>& names);
    uint32_t download(const wchar_t* name, const wchar_t* localPath, std::wstring& version);
    uint32_t upload(const wchar_t* localPath, const wchar_t* name, const wchar_t* knownVersion);
    uint32_t doesFileExist(const wchar_t* name, bool& exists);
    uint32_t version(const wchar_t* name, std::wstring& tag);

private:
    cpplib::TCRefPtr<CloudFileService> m_service;
};

} // namespace Sync
