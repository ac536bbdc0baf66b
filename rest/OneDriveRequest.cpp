#include "rest/OneDriveRequest.h"

#include "rest/OAuthForm.h"
#include "rest/OAuthReplies.h"
#include "rest/OneDriveErrorText.h"

#include <algorithm>

namespace cpprestlib {

std::wstring OneDriveRequest::drivePath(const std::wstring& folder)
{
    static const wchar_t* const special[] = {L"approot", L"cameraroll", L"documents", L"music", L"photos"};
    if (folder.empty())
        return L"/me/drive/root";
    if (std::find(std::begin(special), std::end(special), folder) != std::end(special))
        return L"/me/drive/special/" + folder;
    return L"/me/drive/items/" + folder;
}

int64_t OneDriveRequest::fileSize(const cpplib::TCRefPtr<cpplib::File>& file) const
{
    const cpplib::TCRefPtr<cpplib::FileSystem> files = m_platform ? m_platform->getFileSystem() : nullptr;
    const cpplib::TCRefPtr<cpplib::FileStream> stream =
        files && file ? files->openStreamForFile(file, cpplib::OpenAccess::Read, cpplib::OpenShare::Read,
                                                 cpplib::OpenDisposition::OpenExisting, cpplib::OpenOptions::None,
                                                 cpplib::OpenOptions::None)
                      : nullptr;
    if (!stream)
        return -1;
    const int64_t size = stream->getSize();
    stream->close();
    return size;
}

} // namespace cpprestlib
