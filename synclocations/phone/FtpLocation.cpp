#include "synclocations/phone/FtpLocation.h"

#include "sync/FtpLocationHooks.h"
#include "synclocations/phone/SLDATFtp.h"

void installFtpLocation()
{
    Sync::FtpLocationHooks hooks;
    hooks.createSLDAT = [](const std::wstring& address, const std::wstring& locationName) {
        return std::unique_ptr<Sync::SLDAT>(std::make_unique<Sync::SLDATFtp>(address.c_str(), locationName.c_str()));
    };
    // Phones are views of FTP servers too, but of their own locations.
    hooks.isFtpSLDAT = [](Sync::SLDAT& sldat) {
        return dynamic_cast<Sync::SLDATFtp*>(&sldat) && !sldat.isIPhone() && !sldat.isAndroidWireless();
    };
    hooks.releaseAllConnections = &Sync::SLDATFtp::releaseAllConnections;
    Sync::setFtpLocationHooks(std::move(hooks));
}
