/*
 * Sets the application identity and hands pointers to its own members to NeighbourServices; the
 * destructor puts null in their place before the members are destroyed, so those pointers do not
 * dangle.
 */
#include "app/neighbours/NeighbourRegistration.h"

#include "app/neighbours/ApplicationIdentity.h"
#include "app/services/NeighbourServices.h"

NeighbourRegistration::NeighbourRegistration()
{
    // The members are already constructed when this runs.
    setApplicationIdentity();
    NeighbourServices::registerFillgate(&m_fillgate);
    NeighbourServices::registerCrashReporter(&m_crashReporter);
    NeighbourServices::registerInformationWindows(&m_informationWindows);
    NeighbourServices::registerSyncLocations(&m_syncLocations);
}

NeighbourRegistration::~NeighbourRegistration()
{
    NeighbourServices::registerFillgate(nullptr);
    NeighbourServices::registerCrashReporter(nullptr);
    NeighbourServices::registerInformationWindows(nullptr);
    NeighbourServices::registerSyncLocations(nullptr);
}
