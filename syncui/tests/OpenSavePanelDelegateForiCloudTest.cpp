#include "syncui/wizards/OpenSavePanelDelegateForiCloud.h"
#include "appkit/KestrinError.h"
#include "base/qt/ErrorObject.h"
#include "base/testing/ScratchFolder.h"
#include "synclocations/icloud/iCloudDriveFolder.h"

#include <gtest/gtest.h>

#include <QDir>

// Wallets may be kept in the iCloud Drive folder here: the guard enables and accepts it, what lies in
// it and a new file to be made there, as it does any other place, and leaves a caller's error alone.
TEST(OpenSavePanelDelegateForiCloud, EveryPlaceIsEnabledAndAcceptedTheICloudDriveFolderToo)
{
    ScratchFolder dir;
    const QString drive = iCloudDriveFolder::path();
    const QString documents = iCloudDriveFolder::documentsPath(iCloudDriveFolder::containerPath(drive));
    const QString places[] = {dir.qtPath(),
                              dir.filePath("Home.wlt"),
                              drive,
                              documents,
                              QDir(documents).filePath("New Wallet.wlt"),
                              QDir(drive).filePath("Not Yet/Backup.wlt")};
    const OpenSavePanelDelegateForiCloud guard;
    for (const QString& place : places) {
        SCOPED_TRACE(place.toStdString());
        EXPECT_TRUE(guard.panelShouldEnableUrl(place));
        ErrorObject error = KestrinError::errorWithCode(3);
        EXPECT_TRUE(guard.panelValidateUrl(place, &error));
        EXPECT_EQ(error.code(), 3) << "no error is placed";
        EXPECT_TRUE(guard.panelValidateUrl(place, nullptr));
    }
    for (const bool confirmed : {false, true})
        EXPECT_EQ(guard.panelUserEnteredFilename("Backup.wlt", confirmed), "Backup.wlt");
}
