#pragma once
#include "base/FileSystem.h"
#include "rest/CloudDriveClient.h"

#include <cstdint>
#include <map>
#include <string>

namespace cpprestlib {

// Where the Google Drive client's requests go: Google's public endpoints, or local servers in
// tests.
struct GoogleDriveEndpoints {
    std::wstring authorization = L"https://accounts.google.com";
    std::wstring token = L"https://oauth2.googleapis.com";
    std::wstring api = L"https://www.googleapis.com";
};

// The client of Google's OAuth 2.0 service and the Google Drive API version 2.
class GoogleDrive : public CloudDriveClient {
public:
    using Endpoints = GoogleDriveEndpoints;

    class CreateFolderCompletionArgs;

    // The platform gives the time and random bytes; the opener shows the consent page.
    GoogleDrive(cpplib::PlatformFactory* platform, const wchar_t* clientId, const wchar_t* clientSecret,
                Endpoints endpoints = Endpoints(), BrowserOpener openBrowser = BrowserOpener());
    ~GoogleDrive() override;

    // The Drive file operations; texts may be null (empty).
    bool getFileList(const wchar_t* parentId, const wchar_t* mimeType, cpplib::TCRefPtr<Completion> completion);
    bool createFolder(const wchar_t* title, const wchar_t* parentId,
                      const std::map<std::wstring, std::wstring>& properties, cpplib::TCRefPtr<Completion> completion);
    bool uploadFile(cpplib::TCRefPtr<cpplib::File> source, const wchar_t* parentId, const wchar_t* mimeType,
                    const wchar_t* title, cpplib::TCRefPtr<Completion> completion);
    bool updateFile(cpplib::TCRefPtr<cpplib::File> source, const wchar_t* fileId, const wchar_t* etag,
                    const wchar_t* mimeType, cpplib::TCRefPtr<Completion> completion);
    bool deleteFile(const wchar_t* fileId, cpplib::TCRefPtr<Completion> completion);

    // The per-file Drive scope: the API host + "/auth/drive.file".
    std::wstring driveScope() const;

private:
    void addClientFields(FormBody& body, TokenGrant grant) const override;
    cpplib::TCRefPtr<HTTPUrl> signInUrl(const std::wstring& redirectUri, const std::wstring& state,
                                        const std::wstring& codeChallenge) const override;
    std::optional<std::wstring> takeRefreshReply(const HTTPClient::Args& args) override;
    std::wstring fileRecordPath(const std::wstring& fileId) const override;

    SecretText m_clientSecret;
    Endpoints m_endpoints;
};

} // namespace cpprestlib
