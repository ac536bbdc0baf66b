/*
 * Widens the build's two registration macros, which must be string literals.
 */
#include "synclocations/gdrive/GoogleClientRegistration.h"

namespace Sync {

GoogleClientRegistration builtInGoogleClient()
{
    return {L"" KESTRIN_GOOGLE_CLIENT_ID, L"" KESTRIN_GOOGLE_CLIENT_SECRET};
}

} // namespace Sync
