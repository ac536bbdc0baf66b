/*
 * Pairs a keychain credential store with a callback that opens sign-in pages in the browser; each
 * call builds a new access.
 */
#include "program/ProgramDropboxAccess.h"

#include "base/gui/OpenUrlInBrowser.h"
#include "program/DropboxKeychainStore.h"
#include "synclocations/dropbox/DropboxAccountAccess.h"

std::shared_ptr<const DropboxAccountAccess> makeProgramDropboxAccess()
{
    return std::make_shared<const DropboxAccountAccess>(DropboxAccountAccess{
        std::make_shared<DropboxKeychainStore>(), [](const std::wstring& url) { return openUrlInBrowser(url); }});
}
