/*
 * Wipes the token and the secret when a record is destroyed.
 */
#include "synclocations/dropbox/DropboxAccountInfo.h"

#include "base/QtStrings.h"

DropboxAccountInfo::~DropboxAccountInfo()
{
    wipeString(userToken);
    wipeString(userSecret);
}
