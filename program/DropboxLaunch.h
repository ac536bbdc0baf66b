#pragma once

// Sets the Dropbox client up once the program has launched: the app key, the credentials in the
// Secret Service and the default browser for the sign-in. No network traffic.
void setUpDropboxAtLaunch();
