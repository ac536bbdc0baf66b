#include "app/neighbours/NeighbourRegistration.h"

#include "app/neighbours/ApplicationIdentity.h"
#include "app/services/NeighbourServices.h"
#include "synclocations/phone/CurlGlobal.h"
#include "synclocations/phone/FtpLocation.h"

NeighbourRegistration::NeighbourRegistration()
{
    setApplicationIdentity();
    initCurlOnce();
    installFtpLocation();
    NeighbourServices::registerFillgate(&m_fillgate);
    NeighbourServices::registerCrashReporter(&m_crashReporter);
    NeighbourServices::registerInformationWindows(&m_informationWindows);
}

NeighbourRegistration::~NeighbourRegistration()
{
    NeighbourServices::registerFillgate(nullptr);
    NeighbourServices::registerCrashReporter(nullptr);
    NeighbourServices::registerInformationWindows(nullptr);
}
