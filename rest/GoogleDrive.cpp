#include "rest/GoogleDrive.h"

#include "rest/GoogleDriveFileRequests.h"
#include "rest/GoogleDriveLogin.h"
#include "rest/GoogleDriveRequest.h"
#include "rest/OAuthForm.h"

namespace cpprestlib {

GoogleDrive::GoogleDrive(cpplib::PlatformFactory* platform, const wchar_t* clientId, const wchar_t* clientSecret,
                         Endpoints endpoints, BrowserOpener openBrowser)
    : m_platform(platform), m_clientId(clientId ? clientId : L""), m_clientSecret(clientSecret ? clientSecret : L""),
      m_endpoints(std::move(endpoints)), m_openBrowser(std::move(openBrowser)), m_httpClient(createHTTPClient())
{}

GoogleDrive::~GoogleDrive() = default;

void GoogleDrive::getTokens(std::wstring* accessToken, std::wstring* refreshToken, uint32_t* tokenTime,
                            uint32_t* expiresIn) const
{
    m_tokens.copyOut(accessToken, refreshToken, tokenTime, expiresIn);
}

bool GoogleDrive::setTokens(const wchar_t* accessToken, const wchar_t* refreshToken, uint32_t tokenTime,
                            uint32_t expiresIn)
{
    m_tokens.set(accessToken, refreshToken, tokenTime, expiresIn);
    return true;
}

bool GoogleDrive::login(cpplib::TCRefPtr<Completion> completion)
{
    return startRequest(new loginRequest(this, std::move(completion)));
}

bool GoogleDrive::getUserInfo(cpplib::TCRefPtr<Completion> completion)
{
    return startRequest(new getUserInfoRequest(this, std::move(completion)));
}

bool GoogleDrive::getFileList(const wchar_t* parentId, const wchar_t* mimeType, cpplib::TCRefPtr<Completion> completion)
{
    return startRequest(new getFileListRequest(this, std::move(completion), parentId, mimeType));
}

bool GoogleDrive::createFolder(const wchar_t* title, const wchar_t* parentId,
                               const std::map<std::wstring, std::wstring>& properties,
                               cpplib::TCRefPtr<Completion> completion)
{
    return startRequest(new createFolderRequest(this, std::move(completion), title, parentId, properties));
}

bool GoogleDrive::uploadFile(cpplib::TCRefPtr<cpplib::File> source, const wchar_t* parentId, const wchar_t* mimeType,
                             const wchar_t* title, cpplib::TCRefPtr<Completion> completion)
{
    return startRequest(
        new uploadFileRequest(this, std::move(completion), std::move(source), parentId, mimeType, title));
}

bool GoogleDrive::updateFile(cpplib::TCRefPtr<cpplib::File> source, const wchar_t* fileId, const wchar_t* etag,
                             const wchar_t* mimeType, cpplib::TCRefPtr<Completion> completion)
{
    return startRequest(new updateFileRequest(this, std::move(completion), std::move(source), fileId, etag, mimeType));
}

bool GoogleDrive::downloadFile(const wchar_t* fileId, const wchar_t* etag, cpplib::TCRefPtr<cpplib::File> destination,
                               cpplib::TCRefPtr<Completion> completion)
{
    return startRequest(new downloadFileRequest(this, std::move(completion), fileId, etag, std::move(destination)));
}

bool GoogleDrive::deleteFile(const wchar_t* fileId, cpplib::TCRefPtr<Completion> completion)
{
    return startRequest(new deleteFileRequest(this, std::move(completion), fileId));
}

bool GoogleDrive::startRequest(cpplib::TCRefPtr<AsyncRequest> request)
{
    if (!request || !request->startWithFreshToken())
        return false;
    m_pending.push_front(std::move(request));
    return true;
}

void GoogleDrive::addAuthorization(HTTPRequest& request) const
{
    request.setHeader(L"Authorization", (L"Bearer " + m_tokens.accessToken.text()).c_str());
}

std::wstring GoogleDrive::driveScope() const
{
    const cpplib::TCRefPtr<HTTPUrl> url = endpointUrl(m_endpoints.api, L"/auth/drive.file");
    return url ? url->toString() : std::wstring();
}

uint32_t GoogleDrive::now() const { return platformSeconds(m_platform); }

} // namespace cpprestlib
