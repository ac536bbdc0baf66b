/*
 * Runs a body in this process for an ordinary user and in a child process for root. The child's
 * preparation step takes two capabilities away and returns an empty string on success, otherwise a
 * message with the system's reason.
 */
#include "base/testing/FileModesEnforced.h"

#include "base/testing/ChildProcessPart.h"

#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

namespace {

// Effective and permitted both: access() checks root against the permitted set.
std::string dropFileModeOverrides()
{
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct sets[_LINUX_CAPABILITY_U32S_3] = {};
    if (syscall(SYS_capget, &header, sets) != 0)
        return std::string("cannot read the capabilities: ") + std::strerror(errno);
    for (const int capability : {CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH}) {
        // Capability n is bit n % 32 of word n / 32: CAP_DAC_OVERRIDE, number 1, gives word 0 and
        // mask 2.
        const uint32_t bit = 1u << (capability % 32);
        sets[capability / 32].effective &= ~bit;
        sets[capability / 32].permitted &= ~bit;
        sets[capability / 32].inheritable &= ~bit;
    }
    if (syscall(SYS_capset, &header, sets) != 0)
        return std::string("cannot give up the capabilities: ") + std::strerror(errno);
    return {};
}

} // namespace

void withFileModesEnforced(const std::function<void()>& body)
{
    if (geteuid() != 0) {
        body();
        return;
    }
    runPartInChildProcess(dropFileModeOverrides, body);
}
