#include "program/ProgramDropboxAccess.h"

#include "program/DropboxKeychainStore.h"
#include "synclocations/dropbox/DropboxAccountAccess.h"

#include <QDesktopServices>
#include <QUrl>

std::shared_ptr<const DropboxAccountAccess> makeProgramDropboxAccess()
{
    return std::make_shared<const DropboxAccountAccess>(
        DropboxAccountAccess{std::make_shared<DropboxKeychainStore>(), [](const std::wstring& url) {
                                 return QDesktopServices::openUrl(QUrl(QString::fromStdWString(url), QUrl::StrictMode));
                             }});
}
