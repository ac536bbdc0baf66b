#include "sync/locations/LocationKindFacts.h"

#include <algorithm>
#include <array>

namespace Sync {

namespace {

constexpr std::array kKinds{
    LocationKindFacts{.kind = kLocationFolder, .plainFolder = true},
    LocationKindFacts{.kind = kLocationIPhone, .phone = true, .progressStepPerLocation = true},
    LocationKindFacts{.kind = kLocationAndroidWireless, .phone = true},
    LocationKindFacts{.kind = kLocationDropbox, .knownByAccount = true},
    LocationKindFacts{.kind = kLocationICloud},
    LocationKindFacts{.kind = kLocationGoogleDrive},
    LocationKindFacts{.kind = kLocationOneDrive},
};

} // namespace

std::span<const LocationKindFacts> everyLocationKind() { return kKinds; }

LocationKindFacts factsOfKind(SyncLocationKind kind)
{
    const auto found = std::find_if(kKinds.begin(), kKinds.end(), [kind](const auto& row) { return row.kind == kind; });
    return found != kKinds.end() ? *found : LocationKindFacts{.kind = kind};
}

} // namespace Sync
