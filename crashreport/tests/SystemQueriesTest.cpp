/*
 * Compares the sysctl-style queries with the Linux sources that hold the same facts: uname(), the
 * DMI product name and the network entries in sysfs. Text queries work in two steps, first asking
 * for the size with a null buffer and then filling a buffer of that size. A return of 0 means
 * failure. Expected values are read at run time, so the tests adapt to the machine they run on.
 */
#include "crashreport/capture/SystemQueries.h"

#include <gtest/gtest.h>
#include <sys/utsname.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace {

// The reported size includes the terminating zero, which is checked and then removed so that the
// result compares equal to an ordinary string. An empty value therefore has size 1 and stays
// distinct from a failure.
std::string textQuery(const char* name)
{
    const size_t size = nightjar::sysctlBytesForName(name, nullptr, 0);
    if (size == 0)
        return "(failed)";
    std::string value(size, '\0');
    EXPECT_EQ(nightjar::sysctlBytesForName(name, value.data(), value.size()), size);
    EXPECT_EQ(value.back(), '\0');
    value.pop_back();
    return value;
}

TEST(SystemQueries, TextsFromUnameAndDmi)
{
    utsname names{};
    ASSERT_EQ(uname(&names), 0);
    EXPECT_EQ(textQuery("hw.machine"), names.machine);
    EXPECT_EQ(textQuery("kern.osversion"), names.release);
    std::string model;
    // If the file cannot be opened, model stays empty, and the query must then return an empty
    // text instead of failing.
    std::getline(std::ifstream("/sys/devices/virtual/dmi/id/product_name"), model);
    EXPECT_EQ(textQuery("hw.model"), model);

    char tooSmall[2];
    // A buffer that is too small gives 0 instead of a shortened text.
    EXPECT_EQ(nightjar::sysctlBytesForName("hw.machine", tooSmall, sizeof tooSmall), 0u);
    EXPECT_EQ(nightjar::sysctlBytesForName("kern.no.such", nullptr, 0), 0u);
}

TEST(SystemQueries, ProcessorNumbers)
{
#if defined(__x86_64__)
    EXPECT_EQ(nightjar::sysctlIntForName("hw.cputype"), 0x1000007);
    EXPECT_EQ(nightjar::sysctlIntForName("hw.cpusubtype"), 3);
#elif defined(__aarch64__)
    EXPECT_EQ(nightjar::sysctlIntForName("hw.cputype"), 0x100000C);
    EXPECT_EQ(nightjar::sysctlIntForName("hw.cpusubtype"), 0);
#endif
    // Numbers follow the same size protocol as texts: a null buffer yields the 4 bytes needed.
    EXPECT_EQ(nightjar::sysctlBytesForName("hw.cputype", nullptr, 0), 4u);
    EXPECT_EQ(nightjar::sysctlIntForName("kern.no.such"), 0);
}

std::string formatted(const uint8_t* address)
{
    // Six pairs of digits, five colons and the terminating zero make 18.
    char text[18];
    snprintf(text, sizeof text, "%02x:%02x:%02x:%02x:%02x:%02x", address[0], address[1], address[2], address[3],
             address[4], address[5]);
    return text;
}

// The first interface in name order, other than loopback, with a non-zero address, from sysfs.
std::string expectedPrimaryAddress()
{
    std::string best, bestName;
    for (const auto& entry : std::filesystem::directory_iterator("/sys/class/net")) {
        const std::string name = entry.path().filename().string();
        std::string address;
        std::getline(std::ifstream(entry.path() / "address"), address);
        std::string type;
        std::getline(std::ifstream(entry.path() / "type"), type);
        // A usable address has 17 characters, six pairs and five colons, so interfaces with
        // longer, shorter or no addresses are passed over.
        if (type == "772" || address.size() != 17 || address == "00:00:00:00:00:00")
            continue; // 772: loopback
        // Directory order is unspecified, so the smallest name seen so far is kept. Names compare
        // as text, which puts eth10 before eth2.
        if (bestName.empty() || name < bestName) {
            bestName = name;
            best = address;
        }
    }
    return best.empty() ? "00:00:00:00:00:00" : best;
}

TEST(SystemQueries, MacAddressOfThePrimaryInterface)
{
    uint8_t address[6];
    const bool found = nightjar::getMacAddressOfInterface("en0", address);
    const std::string expected = expectedPrimaryAddress();
    // The address is compared even when nothing was found, so the call must fill the buffer with
    // zeros in that case as well as return false.
    EXPECT_EQ(formatted(address), expected);
    EXPECT_EQ(found, expected != "00:00:00:00:00:00");
}

} // namespace
