/*
 * Builds the services and lends them to the shell by reference, so this object must outlive every
 * user of shell().
 */
#include "program/ProgramServices.h"

#include "appkit/services/SyncWindowsService.h"
#include "passgen/window/GeneratePasswordController.h"
#include "synclocations/drivetable/CloudDrives.h"
#include "syncui/run/SyncWindowsRegistration.h"

ProgramServices::ProgramServices() : ProgramServices(cloudDriveCachesSigningInThroughTheBrowser()) {}

// m_syncLocations must stay declared before m_syncEngine and m_syncWindows: both are built from
// its kinds(), and members are initialised in declaration order.
ProgramServices::ProgramServices(Sync::CloudDriveCacheMakers cloudDriveCaches)
    : m_syncLocations(std::move(cloudDriveCaches)), m_passwordGenerator(std::make_unique<GeneratePasswordController>()),
      m_syncWindows(makeSyncWindows(m_syncLocations.kinds()))
{}

ProgramServices::~ProgramServices() = default;

ShellServices ProgramServices::shell()
{
    return ShellServices{*m_passwordGenerator, m_syncEngine,    m_syncLocations, *m_syncWindows,
                         m_informationWindows, m_crashReporter, m_fillgate};
}
