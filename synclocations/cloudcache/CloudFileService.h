#pragma once
#include "base/CRefCount.h"
#include "base/TCRefPtr.h"
#include "base/http/CompletionBlock.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace Sync {

// What a cloud file service's request ends with.
enum CloudResultCode : uint32_t {
    Success = 0,
    Cancelled = 1,
    NotAuthorized = 2,
    GeneralFailure = 3,
    NotFound = 4,
    LoginIncomplete = 5,
    InternalLoginError = 6,
    Conflict = 7,
    NotImplemented = 8,
};

// A finished request: its code, and on success the result built on it. A failed request always
// delivers this plain form: read the code before downcasting.
class CloudResultArgs : public cpplib::CRefCount {
public:
    explicit CloudResultArgs(uint32_t resultCode) : code(resultCode) {}
    const uint32_t code;
};

// One account's folder of cloud wallets, whatever the service: its file list, a download that
// keeps the version it got, an upload that replaces only the version the caller last saw, and a
// file's version. Each request completes exactly once on the thread that started it, never inside
// its starter; a starter that answers false started nothing. The sync thread asks through
// `BlockingCloudFiles`, the windows through their asynchronous account interface.
class CloudFileService : public cpplib::CRefCount {
public:
    using ResultArgs = CloudResultArgs;
    using Completion = cpprestlib::CompletionBlock<cpplib::TCRefPtr<CloudResultArgs>>;

    class GetWalletListArgs : public ResultArgs {
    public:
        explicit GetWalletListArgs(std::vector<std::wstring> list) : ResultArgs(Success), names(std::move(list)) {}
        const std::vector<std::wstring> names;
    };
    // The service's version tag of a file: Drive's "etag", OneDrive's "cTag".
    class VersionArgs : public ResultArgs {
    public:
        explicit VersionArgs(std::wstring tag) : ResultArgs(Success), version(std::move(tag)) {}
        const std::wstring version;
    };
    class DownloadArgs : public VersionArgs {
        using VersionArgs::VersionArgs;
    };
    class UploadArgs : public VersionArgs {
        using VersionArgs::VersionArgs;
    };
    class GetVersionArgs : public VersionArgs {
        using VersionArgs::VersionArgs;
    };
    class DoesExistArgs : public ResultArgs {
    public:
        explicit DoesExistArgs(bool found) : ResultArgs(Success), exists(found) {}
        const bool exists;
    };

    // Tests the account with the refresh token (empty: the service's own).
    virtual bool connect(const wchar_t* refreshToken, cpplib::TCRefPtr<Completion> completion) = 0;
    // Always lists the folder again. Result: GetWalletListArgs.
    virtual bool getWalletList(cpplib::TCRefPtr<Completion> completion) = 0;
    // Result: DownloadArgs, with the version downloaded.
    virtual bool downloadFile(const wchar_t* name, const wchar_t* localPath,
                              cpplib::TCRefPtr<Completion> completion) = 0;
    // With a known version, only over that version (Conflict otherwise); without one, a new file
    // or whatever is there. Result: UploadArgs, with the new version.
    virtual bool uploadFile(const wchar_t* name, const wchar_t* localPath, const wchar_t* knownVersion,
                            cpplib::TCRefPtr<Completion> completion) = 0;
    // Result: DoesExistArgs.
    virtual bool doesFileExist(const wchar_t* name, cpplib::TCRefPtr<Completion> completion) = 0;
    // Result: GetVersionArgs; NotFound without the file.
    virtual bool getVersion(const wchar_t* name, cpplib::TCRefPtr<Completion> completion) = 0;
    virtual bool deleteFile(const wchar_t* name, cpplib::TCRefPtr<Completion> completion) = 0;
};

} // namespace Sync
