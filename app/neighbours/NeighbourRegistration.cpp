#include "app/neighbours/NeighbourRegistration.h"

#include "app/neighbours/ApplicationIdentity.h"
#include "app/services/NeighbourServices.h"

NeighbourRegistration::NeighbourRegistration()
{
    setApplicationIdentity();
    NeighbourServices::registerFillgate(&m_fillgate);
    NeighbourServices::registerCrashReporter(&m_crashReporter);
}

NeighbourRegistration::~NeighbourRegistration()
{
    NeighbourServices::registerFillgate(nullptr);
    NeighbourServices::registerCrashReporter(nullptr);
}
