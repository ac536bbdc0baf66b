#pragma once
#include "app/neighbours/FillgateLogin.h"
#include "app/neighbours/InformationWindows.h"
#include "app/neighbours/NightjarCrashReporter.h"
#include "app/neighbours/SyncLocations.h"

// The neighbour subsystems' services, registered with the shell while the object lives. The
// program makes one after its application object and before its controller.
class NeighbourRegistration {
public:
    NeighbourRegistration();
    ~NeighbourRegistration();
    NeighbourRegistration(const NeighbourRegistration&) = delete;
    NeighbourRegistration& operator=(const NeighbourRegistration&) = delete;

private:
    FillgateLogin m_fillgate;
    NightjarCrashReporter m_crashReporter;
    InformationWindows m_informationWindows;
    SyncLocations m_syncLocations;
};
