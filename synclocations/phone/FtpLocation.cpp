#include "synclocations/phone/FtpLocation.h"

#include "synclocations/phone/FtpWalletView.h"

Sync::FtpViews ftpFolderViews()
{
    Sync::FtpViews views;
    views.createWalletView = [](const std::wstring& address, const std::wstring& locationName) {
        return std::unique_ptr<Sync::WalletView>(
            std::make_unique<Sync::FtpWalletView>(address.c_str(), locationName.c_str()));
    };
    views.releaseAllConnections = &Sync::FtpWalletView::releaseAllConnections;
    return views;
}
