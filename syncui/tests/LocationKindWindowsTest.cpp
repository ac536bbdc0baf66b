#include "syncui/manager/LocationKindWindows.h"
#include "sync/locations/LocationKindFacts.h"
#include "syncui/manager/CloudServiceWizards.h"
#include "syncui/manager/SyncLocationIcons.h"

#include <gtest/gtest.h>

#include <set>

using syncui::LocationFamily;

namespace {

// The family the kind's facts put it in: a folder chosen by its path, a phone or tablet, or else a
// cloud service.
LocationFamily familyOf(const Sync::LocationKindFacts& facts)
{
    return facts.plainFolder ? LocationFamily::Folders
           : facts.phone     ? LocationFamily::Phones
                             : LocationFamily::CloudServices;
}

} // namespace

// Every kind of location, of every family, has its row: its family's button on the Add page, both
// pictures, its report heading; a cloud service, and only a cloud service, its buttons on the
// service sheet and the cloud page and its set-up wizard.
TEST(LocationKindWindows, EveryKindOfEveryFamilyHasItsRow)
{
    std::set<LocationFamily> families;
    for (const Sync::LocationKindFacts& facts : Sync::everyLocationKind()) {
        SCOPED_TRACE(facts.kind);
        const syncui::LocationKindWindows* row = syncui::windowsOfKind(facts.kind);
        ASSERT_TRUE(row) << "the kind has no row";
        ASSERT_TRUE(row->addButton);
        EXPECT_EQ(row->addButton->family, familyOf(facts));
        families.insert(row->addButton->family);
        EXPECT_FALSE(syncSetupImage(QString::fromLatin1(row->smallIcon)).isNull()) << row->smallIcon;
        EXPECT_FALSE(syncSetupImage(QString::fromLatin1(row->largeIcon)).isNull()) << row->largeIcon;
        ASSERT_TRUE(row->reportHeading);
        EXPECT_STRNE(row->reportHeading, "");
        const bool cloud = familyOf(facts) == LocationFamily::CloudServices;
        EXPECT_EQ(row->serviceSheetButton != nullptr, cloud);
        EXPECT_EQ(row->cloudPageButton != nullptr, cloud);
        EXPECT_EQ(syncui::cloudWizardOfKind(facts.kind) != nullptr, cloud);
    }
    // One button a family, each of a kind the program knows.
    EXPECT_EQ(syncui::everyAddLocationButton().size(), families.size());
    EXPECT_EQ(syncui::everyKindsWindows().size(), Sync::everyLocationKind().size());
}
