#pragma once
#include <string>

namespace Sync {

// The program's OAuth client registration with Google, an installed application's (whose secret
// is no secret, by Google's own account of such clients).
struct GoogleClientRegistration {
    std::wstring clientId;
    std::wstring clientSecret;
};

// The registration this build was configured with (KESTRIN_GOOGLE_CLIENT_ID and
// KESTRIN_GOOGLE_CLIENT_SECRET); empty texts when it was given none.
GoogleClientRegistration builtInGoogleClient();

} // namespace Sync
