#pragma once
#include "sync/locations/SyncLocation.h"

#include <span>
#include <vector>

namespace syncui {

// The families of kinds that share a button of the sync manager's Add page and the window it opens.
enum class LocationFamily { CloudServices, Phones, Folders };

// A button of the sync manager's Add page, shared by the kinds of one family: its object name and
// its text (in the "AddLocationPage" context). The manager binds the window it opens.
struct AddLocationButton {
    LocationFamily family;
    const char* name;
    const char* text;
};

// What the sync windows show for a kind of location, one row a kind: its family's button on the
// Add page, the pictures of the list (16 pixels) and of the edit sheet (32), the heading of the
// report's section ("%1": the target's service name), and for a cloud service its buttons on the
// service sheet and on the manager's cloud page and what to do about a revoked authorization. The
// windows a kind opens are bound where the manager is made: data only here.
struct LocationKindWindows {
    Sync::SyncLocationKind kind;
    const AddLocationButton* addButton;
    const char* smallIcon;
    const char* largeIcon;
    const char* reportHeading;
    // Null for the kinds that are no cloud service.
    const char* serviceSheetButton = nullptr;
    const char* cloudPageButton = nullptr;
    // The alert's text when a revoked account's link is turned on; null: the link may be turned on.
    const char* revokedAuthorizationAdvice = nullptr;
};

std::span<const LocationKindWindows> everyKindsWindows();
// The Add page's buttons, one a family, in the order of the family's first row.
std::vector<const AddLocationButton*> everyAddLocationButton();
// Null for a kind not in the table.
const LocationKindWindows* windowsOfKind(Sync::SyncLocationKind kind);

} // namespace syncui
