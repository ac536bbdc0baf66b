#pragma once
#include <memory>

struct DropboxAccountAccess;

// The program's access to the user's Dropbox accounts: their credentials in the Secret Service and
// the default browser for the sign-in.
std::shared_ptr<const DropboxAccountAccess> makeProgramDropboxAccess();
