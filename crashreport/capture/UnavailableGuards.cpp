#include "crashreport/capture/CaptureEngine.h"

namespace nightjar {

// Linux has no Mach exception ports and no Objective-C runtime: these guards never install.

bool installMachExceptionGuard(GuardContext*) { return false; }
void uninstallMachExceptionGuard() {}
bool installNSExceptionGuard(GuardContext*) { return false; }
void uninstallNSExceptionGuard() {}

} // namespace nightjar
