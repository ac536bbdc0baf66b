#include "synclocations/phone/FtpLocation.h"

#include "base/QtStrings.h"
#include "synclocations/phone/FtpWalletView.h"

#include <algorithm>

Sync::FtpViews ftpFolderViews(Sync::FtpPasswords passwords)
{
    Sync::FtpViews views;
    views.createWalletView = [find = passwords.find](const std::wstring& address, const std::wstring& locationName) {
        // The address of a set-up that an older version stored, or of one not stored yet, may
        // still hold its password.
        QString kept;
        if (find && Sync::splitFtpPassword(QString::fromStdWString(address)).password.isNull())
            kept = find(Sync::ftpPasswordAccountOfWallet(address));
        std::wstring password = kept.toStdWString();
        wipeString(kept);
        auto view = std::make_unique<Sync::FtpWalletView>(address.c_str(), locationName.c_str(), password);
        std::fill(password.begin(), password.end(), L'\0');
        return std::unique_ptr<Sync::WalletView>(std::move(view));
    };
    views.releaseAllConnections = &Sync::FtpWalletView::releaseAllConnections;
    views.passwords = std::move(passwords);
    return views;
}
