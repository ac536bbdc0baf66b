#include "program/ProgramServices.h"

#include "appkit/services/NeighbourServices.h"
#include "appkit/services/SyncWindowsService.h"
#include "cardui/IconList.h"
#include "passgen/window/GeneratePasswordController.h"
#include "passgen/window/PasswordGeneratorRegistration.h"
#include "syncui/run/SyncWindowsRegistration.h"
#include "syncui/wizards/CloudSignIn.h"

ProgramServices::ProgramServices()
{
    NeighbourServices::registerFillgate(&m_fillgate);
    NeighbourServices::registerCrashReporter(&m_crashReporter);
    NeighbourServices::registerInformationWindows(&m_informationWindows);
    NeighbourServices::registerSyncLocations(&m_syncLocations);
    NeighbourServices::registerSyncEngine(&m_syncEngine);
    // The model turns icons into places in the icon picker through the card views' one list.
    IconListProvider::setSharedIconList(&IconList::sharedIconList());
    signInToCloudDrivesThroughTheBrowser();
    m_passwordGenerator = registerPasswordGeneratorWindow();
    m_syncWindows = registerSyncWindows();
}

ProgramServices::~ProgramServices() { NeighbourServices::clear(); }
