#include "rest/OneDrive.h"

#include "rest/OneDriveFileRequests.h"
#include "rest/OneDriveLogin.h"
#include "rest/OneDriveRequest.h"

namespace cpprestlib {

OneDrive::OneDrive(cpplib::PlatformFactory* platform, const wchar_t* clientId, Endpoints endpoints,
                   BrowserOpener openBrowser)
    : m_platform(platform), m_clientId(clientId ? clientId : L""), m_endpoints(std::move(endpoints)),
      m_openBrowser(std::move(openBrowser)), m_httpClient(createHTTPClient())
{}

OneDrive::~OneDrive() = default;

void OneDrive::getTokens(std::wstring* accessToken, std::wstring* refreshToken, uint32_t* tokenTime,
                         uint32_t* expiresIn)
{
    m_tokens.copyOut(accessToken, refreshToken, tokenTime, expiresIn);
    m_refreshTokenUpdated = false;
}

bool OneDrive::setTokens(const wchar_t* accessToken, const wchar_t* refreshToken, uint32_t tokenTime,
                         uint32_t expiresIn)
{
    m_tokens.set(accessToken, refreshToken, tokenTime, expiresIn);
    m_refreshTokenUpdated = false;
    return true;
}

bool OneDrive::login(cpplib::TCRefPtr<Completion> completion)
{
    return startRequest(new loginRequest(this, std::move(completion)));
}

bool OneDrive::getUserInfo(cpplib::TCRefPtr<Completion> completion)
{
    return startRequest(new getUserInfoRequest(this, std::move(completion)));
}

bool OneDrive::getFileList(const wchar_t* folder, const std::list<std::wstring>& fields,
                           cpplib::TCRefPtr<Completion> completion)
{
    return startRequest(new getFileListRequest(this, std::move(completion), folder, fields));
}

bool OneDrive::uploadFile(cpplib::TCRefPtr<cpplib::File> source, const wchar_t* folder, const wchar_t* name,
                          cpplib::TCRefPtr<Completion> completion)
{
    return startRequest(new uploadFileRequest(this, std::move(completion), std::move(source), folder, name));
}

bool OneDrive::updateFile(cpplib::TCRefPtr<cpplib::File> source, const wchar_t* itemId, const wchar_t* ifMatchTag,
                          cpplib::TCRefPtr<Completion> completion)
{
    return startRequest(new updateFileRequest(this, std::move(completion), std::move(source), itemId, ifMatchTag));
}

bool OneDrive::downloadFile(const wchar_t* itemId, const wchar_t* knownTag, cpplib::TCRefPtr<cpplib::File> destination,
                            cpplib::TCRefPtr<Completion> completion)
{
    return startRequest(new downloadFileRequest(this, std::move(completion), itemId, knownTag, std::move(destination)));
}

bool OneDrive::deleteFile(const wchar_t* itemId, cpplib::TCRefPtr<Completion> completion)
{
    return startRequest(new deleteFileRequest(this, std::move(completion), itemId));
}

bool OneDrive::startRequest(cpplib::TCRefPtr<AsyncRequest> request)
{
    if (!request || !request->startWithFreshToken())
        return false;
    m_pending.push_front(std::move(request));
    return true;
}

void OneDrive::addAuthorization(HTTPRequest& request) const
{
    request.setHeader(L"Authorization", (L"Bearer " + m_tokens.accessToken.text()).c_str());
}

uint32_t OneDrive::now() const { return platformSeconds(m_platform); }

} // namespace cpprestlib
