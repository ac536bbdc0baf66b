/*
 * Checks how a signal handler's user context is turned into a machine context and read back.
 * Registers are listed by index, with a count, a name and a value for each, while the instruction,
 * frame, stack and fault addresses have accessors of their own. The names depend on the processor,
 * so one test is built for x86-64 and another for AArch64; the null case runs everywhere.
 */
#include "crashreport/capture/MachineContext.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

std::vector<std::string> basicNames()
{
    std::vector<std::string> names;
    for (int i = 0; i < nightjar::basicRegisterCount(); ++i)
        names.push_back(nightjar::basicRegisterName(i));
    return names;
}

#if defined(__x86_64__)

TEST(MachineContext, RegistersOfAUserContext)
{
    ucontext_t user;
    // Registers not set below then read as zero instead of leftover stack contents.
    memset(&user, 0, sizeof user);
    greg_t* g = user.uc_mcontext.gregs;
    g[REG_RAX] = 1;
    g[REG_RBP] = 0x7000;
    g[REG_RSP] = 0x6ff0;
    g[REG_RIP] = 0x401000;
    g[REG_EFL] = 0x246;
    // Three 16-bit selectors share this slot: cs in bits 0 to 15, gs in 16 to 31 and fs in 32 to
    // 47.
    g[REG_CSGSFS] = greg_t(0x0000'002b'0007'0033); // fs 0x2b, gs 7, cs 0x33
    g[REG_TRAPNO] = 14;
    g[REG_ERR] = 4;
    g[REG_CR2] = greg_t(0xdeadbeef);
    nightjar::MachineContext context;
    ASSERT_TRUE(nightjar::machineContextFromUserContext(&user, &context));

    const std::vector<std::string> expectedNames = {"rax", "rbx", "rcx", "rdx",    "rdi", "rsi", "rbp",
                                                    "rsp", "r8",  "r9",  "r10",    "r11", "r12", "r13",
                                                    "r14", "r15", "rip", "rflags", "cs",  "fs",  "gs"};
    EXPECT_EQ(basicNames(), expectedNames);
    auto value = [&](const char* name) {
        for (int i = 0; i < nightjar::basicRegisterCount(); ++i) {
            if (strcmp(nightjar::basicRegisterName(i), name) == 0)
                return nightjar::basicRegisterValue(context, i);
        }
        // An unknown name gives all ones, so a missing register fails the comparison rather than
        // passing as zero.
        return ~uint64_t(0);
    };
    EXPECT_EQ(value("rax"), 1u);
    EXPECT_EQ(value("rflags"), 0x246u);
    EXPECT_EQ(value("cs"), 0x33u);
    EXPECT_EQ(value("gs"), 7u);
    EXPECT_EQ(value("fs"), 0x2bu);

    ASSERT_EQ(nightjar::exceptionRegisterCount(), 3);
    EXPECT_STREQ(nightjar::exceptionRegisterName(0), "trapno");
    EXPECT_STREQ(nightjar::exceptionRegisterName(1), "err");
    EXPECT_STREQ(nightjar::exceptionRegisterName(2), "faultvaddr");
    EXPECT_EQ(nightjar::exceptionRegisterValue(context, 0), 14u);
    EXPECT_EQ(nightjar::exceptionRegisterValue(context, 1), 4u);

    EXPECT_EQ(nightjar::instructionAddress(context), 0x401000u);
    EXPECT_EQ(nightjar::framePointer(context), 0x7000u);
    EXPECT_EQ(nightjar::stackPointer(context), 0x6ff0u);
    // x86-64 keeps return addresses on the stack and has no link register, so zero is expected.
    EXPECT_EQ(nightjar::linkRegister(context), 0u);
    EXPECT_EQ(nightjar::faultAddress(context), 0xdeadbeefu);
    // The index one past the last register gives a null name.
    EXPECT_EQ(nightjar::basicRegisterName(nightjar::basicRegisterCount()), nullptr);
}

#elif defined(__aarch64__)

TEST(MachineContext, RegisterNames)
{
    std::vector<std::string> expected;
    // x29 is the frame pointer and is listed twice, as x29 and as fp, so there are 35 names in
    // all.
    for (int i = 0; i <= 29; ++i)
        expected.push_back("x" + std::to_string(i));
    for (const char* name : {"fp", "lr", "sp", "pc", "cpsr"})
        expected.push_back(name);
    EXPECT_EQ(basicNames(), expected);
}

#endif

TEST(MachineContext, NoUserContext)
{
    nightjar::MachineContext context;
    EXPECT_FALSE(nightjar::machineContextFromUserContext(nullptr, &context));
    // A failed conversion also marks the context itself as invalid, so code that gets only the
    // context can tell.
    EXPECT_FALSE(context.valid);
}

} // namespace
