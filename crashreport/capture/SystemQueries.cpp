/*
 * Answers a few macOS-style system queries from uname, a sysfs file and the interface list. The
 * text and integer branches both finish in one copying helper, so the size probe and the too-small
 * case behave alike for either kind. The integer query is a thin layer over the byte query, while
 * the hardware address comes from a single pass over the interface list.
 */
#include "crashreport/capture/SystemQueries.h"

#include "crashreport/capture/ProcFile.h"

#include <cstring>
#include <ifaddrs.h>
#include <linux/if_packet.h>
#include <net/if.h>
#include <sys/utsname.h>

namespace nightjar {

namespace {

struct ProcessorType {
    const char* machine;
    int32_t type;
    int32_t subtype;
};

// The processor numbering of the name table the reports use.
const ProcessorType kProcessorTypes[] = {
    {"x86_64", 0x1000007, 3}, {"aarch64", 0x100000C, 0}, {"i386", 7, 3}, {"i486", 7, 3}, {"i586", 7, 3}, {"i686", 7, 3},
};

// Null when uname fails or the machine is not in the table; both processor queries then answer 0.
const ProcessorType* runningProcessor()
{
    utsname names{};
    if (uname(&names) != 0)
        return nullptr;
    for (const ProcessorType& processor : kProcessorTypes) {
        if (strcmp(names.machine, processor.machine) == 0)
            return &processor;
    }
    return nullptr;
}

size_t copyOut(const void* value, size_t length, void* buffer, size_t size)
{
    if (!buffer)
        return length;
    // A short buffer is left untouched rather than given a cut value: "x86_64" needs 7 bytes with
    // its NUL, so a size of 6 gives 0.
    if (size < length)
        return 0;
    memcpy(buffer, value, length);
    return length;
}

size_t copyText(const char* text, void* buffer, size_t size) { return copyOut(text, strlen(text) + 1, buffer, size); }

bool isZero(const uint8_t* bytes)
{
    for (int i = 0; i < 6; ++i) {
        if (bytes[i] != 0)
            return false;
    }
    return true;
}

} // namespace

size_t sysctlBytesForName(const char* name, void* buffer, size_t size)
{
    if (strcmp(name, "hw.cputype") == 0 || strcmp(name, "hw.cpusubtype") == 0) {
        const ProcessorType* processor = runningProcessor();
        if (!processor)
            return 0;
        const int32_t value = strcmp(name, "hw.cputype") == 0 ? processor->type : processor->subtype;
        return copyOut(&value, sizeof value, buffer, size);
    }
    if (strcmp(name, "hw.model") == 0) {
        char model[256];
        // An unreadable file yields an empty text, so the size returned is 1, for the NUL, and not
        // the 0 of a failure.
        if (readSmallFile("/sys/devices/virtual/dmi/id/product_name", model, sizeof model) < 0)
            model[0] = '\0';
        if (char* newline = strchr(model, '\n'))
            *newline = '\0';
        return copyText(model, buffer, size);
    }
    utsname names{};
    if (uname(&names) != 0)
        return 0;
    if (strcmp(name, "hw.machine") == 0)
        return copyText(names.machine, buffer, size);
    if (strcmp(name, "kern.osversion") == 0)
        return copyText(names.release, buffer, size);
    return 0;
}

int32_t sysctlIntForName(const char* name)
{
    int32_t value = 0;
    return sysctlBytesForName(name, &value, sizeof value) == sizeof value ? value : 0;
}

bool getMacAddressOfInterface(const char* name, uint8_t address[6])
{
    memset(address, 0, 6);
    ifaddrs* interfaces = nullptr;
    if (getifaddrs(&interfaces) != 0)
        return false;
    const ifaddrs* named = nullptr;
    const ifaddrs* first = nullptr;
    for (const ifaddrs* entry = interfaces; entry; entry = entry->ifa_next) {
        // An entry may have no address at all, so null is tested before the family; only packet
        // entries can be read as sockaddr_ll.
        if (!entry->ifa_addr || entry->ifa_addr->sa_family != AF_PACKET || (entry->ifa_flags & IFF_LOOPBACK))
            continue;
        const auto* link = reinterpret_cast<const sockaddr_ll*>(entry->ifa_addr);
        if (link->sll_halen != 6 || isZero(link->sll_addr))
            continue;
        if (strcmp(entry->ifa_name, name) == 0)
            named = entry;
        // Byte order of the names, not the order of the list, decides the fallback: "eth10" comes
        // before "eth2".
        if (!first || strcmp(entry->ifa_name, first->ifa_name) < 0)
            first = entry;
    }
    const ifaddrs* chosen = named ? named : first;
    // The chosen entry lives in the list, so its address is copied out before the list is freed.
    if (chosen)
        memcpy(address, reinterpret_cast<const sockaddr_ll*>(chosen->ifa_addr)->sll_addr, 6);
    freeifaddrs(interfaces);
    return chosen != nullptr;
}

} // namespace nightjar
