/*
 * Picks the Graph path for a folder: empty text means the root, and names match exactly, so
 * "Music" is taken for an item id.
 */
#include "rest/OneDriveRequest.h"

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

} // namespace cpprestlib
