#pragma once
#include "rest/CloudDriveRequest.h"
#include "rest/OneDrive.h"

namespace cpprestlib {

// An operation of the OneDrive client, with Graph's folder paths.
class OneDriveRequest : public CloudDriveRequest {
public:
    using CloudDriveRequest::CloudDriveRequest;

    // "/me/drive" + the folder part: "/root", "/special/<name>" for the five special folders,
    // else "/items/<id>".
    static std::wstring drivePath(const std::wstring& folder);
};

} // namespace cpprestlib
