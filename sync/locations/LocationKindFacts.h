#pragma once
#include "sync/locations/SyncLocation.h"

#include <span>

namespace Sync {

// What the set-up, the runs and the windows ask of a kind of location, one row a kind: a new kind
// adds its row here (synclocations/DESIGN.md lists the rest it takes).
struct LocationKindFacts {
    SyncLocationKind kind;
    // A folder the user chooses by its path: the path can be edited, it has a bookmark, and it
    // syncs at launch and quit under the plain (not the cloud) switches.
    bool plainFolder = false;
    // A paired phone or tablet.
    bool phone = false;
    // One account a target, found by its account id as well as by its location.
    bool knownByAccount = false;
    // The run's progress counts a step more for each healthy location of the kind: the wait for an
    // iPhone's or iPad's connection, which may ask the user to wake the device. The Android family
    // has never been counted, and its progress stays as the users know it.
    bool progressStepPerLocation = false;
};

// Every kind of location, in the order of their numbers.
std::span<const LocationKindFacts> everyLocationKind();
// The facts of the kind; a kind not in the table has none of them.
LocationKindFacts factsOfKind(SyncLocationKind kind);

} // namespace Sync
