/*
 * Gives the shared Dropbox manager its credential store and its browser opener, then runs the
 * transfer class's launch step, which comes last so that both are already in place.
 */
#include "program/DropboxLaunch.h"

#include "program/DropboxKeychainStore.h"
#include "synclocations/dropbox/DropboxClientsManager.h"
#include "synclocations/dropbox/DropboxFileTransfer2.h"

#include <QDesktopServices>
#include <QUrl>

void setUpDropboxAtLaunch()
{
    DropboxClientsManager& manager = DropboxClientsManager::shared();
    manager.setCredentialStore(std::make_shared<DropboxKeychainStore>());
    manager.setBrowserOpener([](const std::wstring& url) {
        return QDesktopServices::openUrl(QUrl(QString::fromStdWString(url), QUrl::StrictMode));
    });
    DropboxFileTransfer2::applicationDidFinishLaunching();
}
