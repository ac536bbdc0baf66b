#include "synclocations/phone/FtpLocation.h"

#include "sync/FtpLocationHooks.h"
#include "synclocations/phone/FtpWalletView.h"

void installFtpLocation()
{
    Sync::FtpLocationHooks hooks;
    hooks.createWalletView = [](const std::wstring& address, const std::wstring& locationName) {
        return std::unique_ptr<Sync::WalletView>(
            std::make_unique<Sync::FtpWalletView>(address.c_str(), locationName.c_str()));
    };
    // Phones are views of FTP servers too, but of their own locations.
    hooks.isFtpWalletView = [](Sync::WalletView& walletView) {
        return dynamic_cast<Sync::FtpWalletView*>(&walletView) && !walletView.isIPhone() &&
               !walletView.isAndroidWireless();
    };
    hooks.releaseAllConnections = &Sync::FtpWalletView::releaseAllConnections;
    Sync::setFtpLocationHooks(std::move(hooks));
}
