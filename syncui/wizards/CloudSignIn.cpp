#include "syncui/wizards/CloudSignIn.h"

#include "base/PlatformFactory.h"
#include "base/gui/OpenUrlInBrowser.h"
#include "synclocations/clouddrive/CloudDriveServices.h"

Sync::CloudDriveCacheMakers cloudDriveCachesSigningInThroughTheBrowser()
{
    return {[](const wchar_t* refreshToken) {
                return cpplib::TCRefPtr<Sync::OneDriveCache>(
                    new Sync::OneDriveCache(GetPlatform(), refreshToken, {}, &openUrlInBrowser));
            },
            [](const wchar_t* refreshToken) {
                return cpplib::TCRefPtr<Sync::GDriveCache>(
                    new Sync::GDriveCache(GetPlatform(), refreshToken, {}, &openUrlInBrowser));
            }};
}
